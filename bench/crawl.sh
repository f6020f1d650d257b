#!/usr/bin/env bash
# Crawl benchmark (not a test): the python3.11-doc HTML tree indexed end to
# end, at full speed, by our indexer (TIV_BRINDO --crawl, with its converter)
# and by recollindex, one after the other in the same run, each from an
# empty index in a private root or configuration folder. Peak memory is the
# largest sum of resident sizes over the indexer and its child processes.
# Ends with:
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

# measure OUT CMD...: runs CMD with its output in OUT.log, samples the
# resident size of its process tree every 50 ms, and writes
# "seconds peak_mb" to OUT.
measure() {
  local out=$1
  shift
  python3 - "$out" "$@" <<'EOF'
import os, subprocess, sys, time
out, cmd = sys.argv[1], sys.argv[2:]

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
        except OSError:
            pass
        todo.extend(kids.get(pid, []))
    return total

start = time.monotonic()
with open(out + '.log', 'w') as log:
    p = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT)
    peak = 0
    while p.poll() is None:
        peak = max(peak, tree_rss_kb(p.pid))
        time.sleep(0.05)
elapsed = time.monotonic() - start
with open(out, 'w') as f:
    f.write(f'{elapsed:.3f} {peak / 1024:.1f}\n')
sys.exit(p.returncode)
EOF
}

# Ours: a private per-user root; settings through the indexer itself.
export LUMORA_ROOT=$work/lumora
unset XDG_RUNTIME_DIR
mkdir -p "$LUMORA_ROOT"
chmod 700 "$LUMORA_ROOT"
"$app/TIV_BRINDO" --setup "$tree"
measure "$work/m_ours" "$app/TIV_BRINDO" --crawl
ours_docs=$(tr '\r' '\n' <"$work/m_ours.log" | sed -n 's/^Crawl complete: \([0-9]*\) documents.*/\1/p')
read -r ours_s ours_mb <"$work/m_ours"

# Recoll: a private configuration folder over the same tree.
conf=$work/recoll
mkdir -p "$conf"
cat >"$conf/recoll.conf" <<EOF
topdirs = $tree
indexedmimetypes = text/html text/plain
idxflushmb = 50
EOF
measure "$work/m_recoll" recollindex -c "$conf" -z
recoll_docs=$(recollq -c "$conf" -Q -n 0 'mime:text/html OR mime:text/plain' 2>/dev/null |
  sed -n 's/^\([0-9][0-9]*\) results.*/\1/p' | head -n 1)
[ -n "$recoll_docs" ] || recoll_docs=$(find "$tree" -type f \( -name '*.html' -o -name '*.txt' \) | wc -l)
read -r recoll_s recoll_mb <"$work/m_recoll"

echo "documents ours=$ours_docs recoll=$recoll_docs"
echo "seconds ours=$ours_s recoll=$recoll_s"
awk -v od="$ours_docs" -v os="$ours_s" -v rd="$recoll_docs" -v rs="$recoll_s" \
  'BEGIN { printf "crawl_docs_per_s ours=%.1f recoll=%.1f\n", od / os, rd / rs }'
echo "crawl_peak_rss_mb ours=$ours_mb recoll=$recoll_mb"
