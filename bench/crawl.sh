#!/usr/bin/env bash
# Crawl benchmark (not a test): the text and HTML files of the python3.11-doc
# tree indexed end to end, at full speed, by our indexer (TIV_BRINDO
# --crawl, with its converter) and by recollindex, one after the other in
# the same run, each from an empty index in a private root or configuration
# folder. Both sides index the same listed files: those files alone are
# copied into a folder of their own, which each side indexes whole. Document
# counts are exact (ours from the crawl, Recoll's by listing its index).
# Peak memory is the largest sum of resident sizes over the indexer and its
# child processes; CPU seconds are user and system time of the indexer and
# every child it waited for.
# Ends with:
#   documents ours=N recoll=N
#   seconds ours=X recoll=Y
#   cpu_seconds ours=X recoll=Y
#   crawl_docs_per_s ours=X recoll=Y
#   crawl_peak_rss_mb ours=X recoll=Y
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

tree=/usr/share/doc/python3.11/html
lumora_install_packages "${LUMORA_PACKAGES[@]}" python3.11-doc recoll
# LUMORA_BENCH_BUILD names an existing optimised build folder to take the
# programs from; otherwise the release build of run.sh is made.
build=${LUMORA_BENCH_BUILD:-}
if [ -z "$build" ]; then
  build=$LUMORA_SRC/build-release
  lumora_build "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF -DLUMORA_DIRS=
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app=$work/app
mkdir -p "$app"
cmake --install "$build" --prefix "$app" >/dev/null

# The files both sides index.
docs=$work/docs
mkdir -p "$docs"
(cd "$tree" && find . -type f \( -name '*.html' -o -name '*.txt' \) ! -path '*/.*' -print0 |
  xargs -0 cp --parents -p -t "$docs")
listed=$(find "$docs" -type f | wc -l)

# measure OUT CMD...: runs CMD with its output in OUT.log, samples the
# resident size of its process tree every 50 ms, and writes
# "seconds peak_mb cpu_seconds" to OUT.
measure() {
  local out=$1
  shift
  python3 - "$out" "$@" <<'EOF'
import os, resource, subprocess, sys, time
out, cmd = sys.argv[1], sys.argv[2:]

# CPU seconds each process of the tree has used, as last seen: children
# that the indexer ends without waiting for are counted too.
tick = os.sysconf('SC_CLK_TCK')
cpu_seen = {}

def tree_rss_kb(root):
    kids = {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open(f'/proc/{pid}/stat') as f:
                ppid = int(f.read().rsplit(')', 1)[1].split()[1])
        except OSError:
            continue
        kids.setdefault(ppid, []).append(int(pid))
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        try:
            with open(f'/proc/{pid}/status') as f:
                for line in f:
                    if line.startswith('VmRSS:'):
                        total += int(line.split()[1])
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            cpu_seen[pid] = (int(fields[11]) + int(fields[12])) / tick
        except (OSError, IndexError, ValueError):
            pass
        todo.extend(kids.get(pid, []))
    return total

def cpu_s():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime

start, cpu_start = time.monotonic(), cpu_s()
with open(out + '.log', 'w') as log:
    p = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT)
    peak = 0
    while p.poll() is None:
        peak = max(peak, tree_rss_kb(p.pid))
        time.sleep(0.05)
elapsed = time.monotonic() - start
with open(out, 'w') as f:
    # Waited-for children are counted exactly; the samples also see those
    # never waited for.
    cpu = max(cpu_s() - cpu_start, sum(cpu_seen.values()))
    f.write(f'{elapsed:.3f} {peak / 1024:.1f} {cpu:.3f}\n')
sys.exit(p.returncode)
EOF
}

# Ours: a private per-user root; settings through the indexer itself.
export LUMORA_ROOT=$work/lumora
unset XDG_RUNTIME_DIR
# Setup's log-on entry and file type stay inside the run too.
export XDG_CONFIG_HOME=$work/xdg-config XDG_DATA_HOME=$work/xdg-data
mkdir -p "$LUMORA_ROOT"
chmod 700 "$LUMORA_ROOT"
"$app/TIV_BRINDO" --setup --no-mail "$docs" >/dev/null
measure "$work/m_ours" "$app/TIV_BRINDO" --crawl
ours_docs=$(tr '\r' '\n' <"$work/m_ours.log" | sed -n 's/^Crawl complete: \([0-9]*\) documents.*/\1/p')
read -r ours_s ours_mb ours_cpu <"$work/m_ours"

# Recoll: a private configuration folder over the same files.
conf=$work/recoll
mkdir -p "$conf"
cat >"$conf/recoll.conf" <<EOF
topdirs = $docs
indexedmimetypes = text/html text/plain
idxflushmb = 50
EOF
measure "$work/m_recoll" recollindex -c "$conf" -z
# Every file in its index, one address a line (its folders are documents
# of their own, left out here; OR binds before the implied AND).
recoll_docs=$(recollq -c "$conf" -b -n 1000000 "dir:$docs mime:text/html OR mime:text/plain" \
  2>/dev/null | grep '^file://' | sort -u | wc -l)
read -r recoll_s recoll_mb recoll_cpu <"$work/m_recoll"

echo "files listed: $listed"
echo "documents ours=$ours_docs recoll=$recoll_docs"
if [ "$ours_docs" != "$listed" ] || [ "$recoll_docs" != "$listed" ]; then
  echo "WARNING: a side did not index every listed file" >&2
fi
echo "seconds ours=$ours_s recoll=$recoll_s"
echo "cpu_seconds ours=$ours_cpu recoll=$recoll_cpu"
awk -v od="$ours_docs" -v os="$ours_s" -v rd="$recoll_docs" -v rs="$recoll_s" \
  'BEGIN { printf "crawl_docs_per_s ours=%.1f recoll=%.1f\n", od / os, rd / rs }'
echo "crawl_peak_rss_mb ours=$ours_mb recoll=$recoll_mb"
