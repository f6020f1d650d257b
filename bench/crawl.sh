#!/usr/bin/env bash
# Crawl benchmark (not a test): what a person meets when the indexer crawls
# a home, ours (TIV_BRINDO --crawl, with its converter) beside recollindex,
# one after the other in the same run, over three corpora:
#   files    the text and HTML files of the python3.11-doc tree, copied into
#            a folder of their own;
#   mbox     a mailbox folder whose Inbox holds BENCH_MESSAGES generated
#            messages (20,000), each after a "From - " line;
#   maildir  the same messages, one file each, in a Maildir's cur.
# Each side crawls each corpus first from an empty index in a private root
# or configuration folder, then again with nothing changed. Both sides run
# wholly at nice 10 in the best-effort I/O class: Recoll as its configuration
# sets it (instead of its default nice 19 and idle I/O, which would flatter
# us on the clock), ours started under nice 10, which is also the
# background priority its converter takes (platform/kernel/process.h).
# CPU seconds are user and system time of the indexer and every child it
# ran; peak memory is the largest sum of resident sizes over the indexer
# and its children; the index size is that of the index folder after the
# crawl (ours <root>/index, Recoll's xapiandb). Each crawl runs BENCH_ROUNDS times (1), interleaved,
# each time from an empty index; the least CPU counts. BENCH_CORPORA names
# the corpora to crawl ("files mbox maildir").
#
# Prints per corpus
#   documents_<corpus> ours=N recoll=N
#   first_cpu_s_<corpus> ours=X recoll=Y
#   first_wall_s_<corpus> ours=X recoll=Y
#   first_peak_rss_mb_<corpus> ours=X recoll=Y
#   first_index_mb_<corpus> ours=X recoll=Y
#   unchanged_cpu_s_<corpus> ours=X recoll=Y
#   unchanged_wall_s_<corpus> ours=X recoll=Y
#   unchanged_index_mb_<corpus> ours=X recoll=Y
# and ends with a table of the CPU figures and the ratios that matter (our
# unchanged crawl over our first, ours over Recoll's) and one of the wall
# times and index sizes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

tree=/usr/share/doc/python3.11/html
messages=${BENCH_MESSAGES:-20000}
rounds=${BENCH_ROUNDS:-1}
read -r -a corpora <<<"${BENCH_CORPORA:-files mbox maildir}"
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
unset XDG_RUNTIME_DIR MAILDIR

# The corpora, each in a folder of its own.
corpus=$work/corpus
mkdir -p "$corpus/files" "$corpus/mbox" "$corpus/maildir/cur" "$corpus/maildir/new" \
  "$corpus/maildir/tmp"
(cd "$tree" && find . -type f \( -name '*.html' -o -name '*.txt' \) ! -path '*/.*' -print0 |
  xargs -0 cp --parents -p -t "$corpus/files")
python3 - "$messages" "$corpus/mbox/Inbox" "$corpus/maildir/cur" <<'EOF'
import os, random, sys
n, mbox, cur = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rng = random.Random(95)
words = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india",
         "juliet", "kilo", "lima", "mike", "november", "oscar", "papa", "quebec", "romeo",
         "sierra", "tango", "uniform", "victor", "whiskey", "xray", "yankee", "zulu"]
months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
with open(mbox, "w") as box:
    for i in range(n):
        lines = []
        for _ in range(rng.randint(5, 40)):
            lines.append(" ".join(rng.choice(words) for _ in range(rng.randint(4, 14))))
        lines.append("msgword%d" % i)
        day, month, year = rng.randint(1, 28), rng.choice(months), rng.randint(2001, 2024)
        body = "\n".join(lines)
        message = ("From: Sender %d <sender%d@example.org>\n" % (i % 97, i % 97) +
                   "To: reader@example.org\n" +
                   "Subject: Message %d about %s\n" % (i, rng.choice(words)) +
                   "Date: %02d %s %d 10:%02d:%02d +0000\n" % (day, month, year, i % 60, i % 59) +
                   "Message-ID: <%d@bench.example.org>\n" % i +
                   "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\n" +
                   body + "\n")
        box.write("From - Mon Jan  1 00:00:00 2001\n" + message + "\n")
        with open(os.path.join(cur, "%d.M%dP1.bench:2,S" % (1000000000 + i, i)), "w") as f:
            f.write(message)
EOF
# The messages were written a moment ago, and a mail agent cannot tell a
# mailbox changed within the second of its crawl from one changed after
# it: such a store is read again by the next crawl. The stores are dated
# an hour back, as a person's are, so that the second crawl is one in
# which nothing changed.
find "$corpus/mbox" "$corpus/maildir" -exec touch -d '1 hour ago' {} +
# Their change times, which the mail agent reads beside the modification
# times, cannot be dated back: the crawls start once they are two seconds old.
sleep 2
listed_files=$(find "$corpus/files" -type f | wc -l)

# measure OUT INDEX CMD...: runs CMD with its output appended to OUT.log,
# samples the resident size of its process tree every 50 ms, and writes
# "seconds peak_mb cpu_seconds index_mb" to OUT, the last the size of the
# folder INDEX after the run.
measure() {
  local out=$1 index=$2 status=0 kb
  shift 2
  python3 - "$out" "$@" <<'EOF' || status=$?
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
with open(out + '.log', 'a') as log:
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
  kb=$(du -sk "$index" | cut -f1)
  echo "$(cat "$out") $(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')" >"$out.new"
  mv "$out.new" "$out"
  return "$status"
}

# ours CORPUS ROUND: our first and unchanged crawls of the corpus from an
# empty root; writes m_ours_<corpus>_{first,unchanged}_<round> and the
# documents of the first crawl to docs_ours_<corpus>.
ours() {
  local c=$1 round=$2 home=$work/ours_$1
  rm -rf "$home"
  mkdir -p "$home/docs"
  export LUMORA_ROOT=$home/lumora HOME=$home
  # Setup's log-on entry and file type stay inside the run too.
  export XDG_CONFIG_HOME=$home/xdg-config XDG_DATA_HOME=$home/xdg-data
  mkdir -p "$LUMORA_ROOT"
  chmod 700 "$LUMORA_ROOT"
  if [ "$c" = files ]; then
    "$app/TIV_BRINDO" --setup --no-mail "$corpus/files" >/dev/null
  else
    "$app/TIV_BRINDO" --setup "--mail=$corpus/$c" "$home/docs" >/dev/null
  fi
  local pass
  for pass in first unchanged; do
    local m=$work/m_ours_${c}_${pass}_$round
    : >"$m.log"
    if ! measure "$m" "$LUMORA_ROOT/index" nice -n 10 "$app/TIV_BRINDO" --crawl; then
      echo "our $pass crawl of $c failed:" >&2
      tail -n 20 "$m.log" >&2
      exit 1
    fi
  done
  tr '\r' '\n' <"$work/m_ours_${c}_first_$round.log" |
    sed -n 's/^Crawl complete: \([0-9]*\) documents.*/\1/p' | tail -n 1 >"$work/docs_ours_$c"
}

# recoll CORPUS ROUND: the same for recollindex.
recoll() {
  local c=$1 round=$2 conf=$work/recoll_$1
  rm -rf "$conf"
  mkdir -p "$conf"
  {
    echo "topdirs = $corpus/$c"
    echo "idxflushmb = 50"
    echo "idxniceprio = 10"
    echo "monioniceclass = 2"
    echo "monioniceclassdata = 6"
    [ "$c" = files ] && echo "indexedmimetypes = text/html text/plain"
  } >"$conf/recoll.conf"
  local pass
  for pass in first unchanged; do
    local m=$work/m_recoll_${c}_${pass}_$round
    : >"$m.log"
    # -z only for the first: the second finds the index as the first left it.
    local zero=()
    [ "$pass" = first ] && zero=(-z)
    if ! measure "$m" "$conf/xapiandb" recollindex -c "$conf" "${zero[@]}"; then
      echo "recollindex's $pass crawl of $c failed:" >&2
      tail -n 20 "$m.log" >&2
      exit 1
    fi
  done
  # Its documents, one a line after the query's two lines: the listed
  # files (its folders are documents of their own, left out; OR binds
  # before the implied AND), or the messages, those of a mailbox being
  # documents inside one file.
  local query="dir:$corpus/$c mime:text/html OR mime:text/plain"
  [ "$c" = files ] || query="dir:$corpus/$c mime:message/rfc822"
  recollq -c "$conf" -n 1000000 -F url "$query" 2>/dev/null | tail -n +3 | wc -l \
    >"$work/docs_recoll_$c"
}

# best SIDE CORPUS PASS: "seconds peak_mb cpu index_mb" of the round with
# least CPU.
best() {
  local f
  for f in "$work"/m_$1_$2_$3_*; do
    case $f in *.log) continue ;; esac
    cat "$f"
  done | sort -k3,3g | head -n 1
}

for ((round = 0; round < rounds; ++round)); do
  for c in "${corpora[@]}"; do
    ours "$c" "$round"
    recoll "$c" "$round"
  done
done

echo "files listed: $listed_files; messages: $messages"
table=()
sizes=()
for c in "${corpora[@]}"; do
  read -r of_s of_mb of_cpu of_ix <<<"$(best ours "$c" first)"
  read -r ou_s ou_mb ou_cpu ou_ix <<<"$(best ours "$c" unchanged)"
  read -r rf_s rf_mb rf_cpu rf_ix <<<"$(best recoll "$c" first)"
  read -r ru_s ru_mb ru_cpu ru_ix <<<"$(best recoll "$c" unchanged)"
  echo "documents_$c ours=$(cat "$work/docs_ours_$c") recoll=$(cat "$work/docs_recoll_$c")"
  echo "first_cpu_s_$c ours=$of_cpu recoll=$rf_cpu"
  echo "first_wall_s_$c ours=$of_s recoll=$rf_s"
  echo "first_peak_rss_mb_$c ours=$of_mb recoll=$rf_mb"
  echo "first_index_mb_$c ours=$of_ix recoll=$rf_ix"
  echo "unchanged_cpu_s_$c ours=$ou_cpu recoll=$ru_cpu"
  echo "unchanged_wall_s_$c ours=$ou_s recoll=$ru_s"
  echo "unchanged_index_mb_$c ours=$ou_ix recoll=$ru_ix"
  sizes+=("| $c | $of_s | $rf_s | $ou_s | $ru_s | $of_ix | $rf_ix | $ou_ix | $ru_ix |")
  table+=("$(awk -v c="$c" -v of="$of_cpu" -v ou="$ou_cpu" -v rf="$rf_cpu" -v ru="$ru_cpu" \
    'function r(a, b) { return b > 0 ? a / b : 0 }
     BEGIN { printf "| %s | %.2f | %.2f | %.2f | %.2f | %.3f | %.2f | %.2f |", c, of, rf, ou, ru,
             r(ou, of), r(ou, ru), r(of, rf) }')")
done
echo
echo "| corpus | first CPU s ours | first Recoll | unchanged CPU s ours | unchanged Recoll |" \
  "ours unchanged/first | unchanged ours/Recoll | first ours/Recoll |"
echo "|---|---|---|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
echo
echo "| corpus | first wall s ours | first Recoll | unchanged wall s ours | unchanged Recoll |" \
  "index MB ours | index Recoll | after unchanged ours | after unchanged Recoll |"
echo "|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${sizes[@]}"
