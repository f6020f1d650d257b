#!/usr/bin/env bash
# Mail benchmark (not a test): one message of many parts crawled end to end
# by our indexer (TIV_BRINDO --crawl, with its converter), from an empty
# index in a private root, once from a Maildir (every part an object of the
# message store) and once from a mailbox file (one object per message, its
# shown text). A message of 1 part is crawled first as the baseline of
# everything that does not grow with the parts; the time per part is the
# rest divided by the number of parts, and should stay flat as the parts
# grow. Times are the processor time (user and system) of the indexer and
# the processes it waits for, which the machine's other work disturbs far
# less than the time on the clock.
#
#   bench/mail_parts.sh [PARTS...]     (default: 250 1000 4000)
#
# Each crawl runs BENCH_ROUNDS times (3), each time from an empty index;
# the fastest counts, the others having waited on other work of the machine.
# LUMORA_BENCH_BUILD names an existing optimised build folder to take the
# programs from; otherwise the release build of run.sh is made (BENCH_JOBS
# build jobs, 4). Prints per store and size
#   mail_parts store=S parts=N copies=C documents=D seconds=X per_part_ms=Y
# and per store "mail_parts_flat store=S ratio=R" (the largest time per part
# over the smallest); exits 1 when a ratio exceeds 2.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(250 1000 4000)
for n in "${sizes[@]}"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "parts are whole numbers from 1: $n" >&2; exit 2; }
done

lumora_install_packages "${LUMORA_PACKAGES[@]}"
build=${LUMORA_BENCH_BUILD:-}
if [ -z "$build" ]; then
  build=$LUMORA_SRC/build-release
  cmake -S "$LUMORA_SRC" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF \
    -DLUMORA_DIRS= >/dev/null
  cmake --build "$build" -j "${BENCH_JOBS:-4}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app=$work/app
mkdir -p "$app"
cmake --install "$build" --prefix "$app" >/dev/null
unset XDG_RUNTIME_DIR MAILDIR

# message N: a message whose text is one part and that carries N-1 text
# attachments, each with a word of its own.
message() {
  python3 - "$1" <<'EOF'
import sys
n = int(sys.argv[1])
out = ["From: Ann <ann@example.org>", "To: bob@example.org", "Subject: Many parts",
       "Date: Tue, 14 Jul 1998 10:20:30 +0000", "MIME-Version: 1.0",
       'Content-Type: multipart/mixed; boundary="b"', "",
       "--b", "Content-Type: text/plain", "", "The shown text."]
for i in range(1, n):
    out += ["--b", "Content-Type: text/plain",
            'Content-Disposition: attachment; filename="part%d.txt"' % i, "",
            "partword%d in a small attachment" % i]
out += ["--b--", ""]
sys.stdout.write("\n".join(out))
EOF
}

# crawl STORE N: prints "documents seconds" of a first crawl of a home whose
# one store holds the message of N parts.
crawl() {
  local store=$1 n=$2 home=$work/$1_$2
  rm -rf "$home"
  mkdir -p "$home/docs"
  local mail
  if [ "$store" = maildir ]; then
    mail=$home/Maildir
    mkdir -p "$mail/cur" "$mail/new" "$mail/tmp"
    message "$n" >"$mail/cur/many:2,S"
  else
    mail=$home/mbox
    mkdir -p "$mail"
    local one
    one=$(message "$n")
    for ((i = 0; i < kMboxCopies; ++i)); do
      printf 'From - Tue Jul 14 10:20:30 1998\n%s\n' "$one"
    done >"$mail/Inbox"
  fi
  export LUMORA_ROOT=$home/lumora HOME=$home
  mkdir -p "$LUMORA_ROOT"
  chmod 700 "$LUMORA_ROOT"
  "$app/TIV_BRINDO" --setup "--mail=$mail" "$home/docs" >/dev/null
  local status=0 seconds
  seconds=$(python3 - "$home/crawl.log" "$app/TIV_BRINDO" --crawl <<'PY'
import resource, subprocess, sys
with open(sys.argv[1], 'w') as log:
    status = subprocess.call(sys.argv[2:], stdout=log, stderr=subprocess.STDOUT)
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print('%.3f' % (used.ru_utime + used.ru_stime))
sys.exit(status)
PY
) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the crawl of $store with $n parts ended with $status:" >&2
    tail -n 20 "$home/crawl.log" >&2
    exit 1
  fi
  local docs
  docs=$(tr '\r' '\n' <"$home/crawl.log" | sed -n 's/^Crawl complete: \([0-9]*\) documents.*/\1/p')
  echo "${docs:-?} $seconds"
}

# fastest STORE N: crawl's line of the fastest of BENCH_ROUNDS crawls.
fastest() {
  local round best="" line
  for ((round = 0; round < ${BENCH_ROUNDS:-3}; ++round)); do
    line=$(crawl "$1" "$2")
    if [ -z "$best" ] || awk -v a="${line#* }" -v b="${best#* }" 'BEGIN { exit !(a < b) }'; then
      best=$line
    fi
  done
  echo "$best"
}

# A mailbox message costs little per part (only its shown text is indexed):
# the mailbox holds this many copies of it, so that its parts outweigh the
# crawl's jitter.
kMboxCopies=20

status=0
for store in maildir mbox; do
  copies=1
  [ "$store" = mbox ] && copies=$kMboxCopies
  result=$(fastest "$store" 1)
  base=${result#* }
  echo "mail_parts store=$store parts=1 seconds=$base (baseline)"
  ratios=()
  for n in "${sizes[@]}"; do
    result=$(fastest "$store" "$n")
    read -r docs seconds <<<"$result"
    per_part=$(awk -v s="$seconds" -v b="$base" -v n="$n" -v c="$copies" \
      'BEGIN { printf "%.4f", (s - b) * 1000 / (n * c) }')
    echo "mail_parts store=$store parts=$n copies=$copies documents=$docs seconds=$seconds" \
      "per_part_ms=$per_part"
    ratios+=("$per_part")
  done
  ratio=$(printf '%s\n' "${ratios[@]}" | awk '
    { v = $1 < 0.0001 ? 0.0001 : $1; if (NR == 1 || v < lo) lo = v; if (NR == 1 || v > hi) hi = v }
    END { printf "%.2f", hi / lo }')
  echo "mail_parts_flat store=$store ratio=$ratio"
  awk -v r="$ratio" 'BEGIN { exit !(r > 2) }' && status=1
done
exit $status
