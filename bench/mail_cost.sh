#!/usr/bin/env bash
# Mail cost benchmark (not a test): the first read of each of the costly
# messages a sender can write under the message bound, one process each,
# through our MIME reader (mime_cost: the message parsed once, for its
# properties and for its text and parts, as the Maildir store reads it)
# and, beside it in the same run, through Python's email package (parsed,
# every part's content taken). Per message and reader it prints
#   mail_cost message=M reader=ours|python cpu_s=X peak_mb=Y
# (a reader stopped after two minutes shows status=-9) and exits 1 when one
# of ours takes more than a second of processor time or 100 MB (the 1 GB
# message: 300 MB).
#
#   bench/mail_cost.sh
#
# LUMORA_BENCH_BUILD names an existing optimised build folder to take the
# libraries from; otherwise the release build of run.sh is made
# (BENCH_JOBS build jobs, 4). The bench programs are built in BENCH_BUILD
# (<repo>/build-bench).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../scripts/common.sh"

build=${LUMORA_BENCH_BUILD:-}
if [ -z "$build" ]; then
  build=$LUMORA_SRC/build-release
  cmake -S "$LUMORA_SRC" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF \
    -DLUMORA_DIRS= >/dev/null
  cmake --build "$build" -j "${BENCH_JOBS:-4}" >/dev/null
fi
bench=${BENCH_BUILD:-$LUMORA_SRC/build-bench}
cmake -S "$here" -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DLUMORA_BIN=$build/bin" >/dev/null
cmake --build "$bench" --target mime_cost >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, sys
out = sys.argv[1]
def write(name, *chunks):
    with open(os.path.join(out, name), "wb") as f:
        for c in chunks: f.write(c)
head = b"From: Ann <ann@example.org>\nTo: bob@example.org\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n"
# A header of 880,000 short fields that never reaches an empty line (60 MB).
write("many_fields", head, b"Subject: fields\n", (b"X-Filler: " + b"f" * 56 + b"\n") * 880000)
# One header line of 50 MB.
write("long_line", head, b"Subject: line\nX-Long: ", b"filler " * 7142857, b"\n\nbody words\n")
# 20,000 text/plain parts.
write("many_parts", head, b"Subject: parts\nMIME-Version: 1.0\n",
      b"Content-Type: multipart/mixed; boundary=b\n\n",
      b"".join(b"--b\nContent-Type: text/plain\n\npart words %d\n" % i for i in range(20000)),
      b"--b--\n")
# 10,000 messages forwarded inside one another.
levels = 10000
write("deep_nesting",
      b"".join(b"Subject: level %d\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
               b"boundary=b%d\n\n--b%d\nContent-Type: text/plain\n\nlevel words\n"
               b"--b%d\nContent-Type: message/rfc822\n\n" % (i, i, i, i) for i in range(levels)),
      b"Subject: bottom\n\nbottom words\n",
      b"".join(b"--b%d--\n" % i for i in reversed(range(levels))))
# 40 To fields of 2,000 encoded words each, their charsets cycling.
charsets = [b"iso-8859-%d" % n for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15)] + \
    [b"koi8-r", b"windows-1251", b"big5", b"shift_jis", b"euc-kr", b"gb2312", b"utf-8"]
write("encoded_to", b"From: Ann <ann@example.org>\nSubject: to\n",
      b"".join(b"To: " + b" ".join(b"=?%s?q?N%d?=" % (charsets[(j + k) % len(charsets)], j)
                                   for j in range(2000)) + b" <x%d@example.org>\n" % k
               for k in range(40)),
      b"\nbody words\n")
# A subject of 90,000 encoded words.
write("encoded_subject", b"From: Ann <ann@example.org>\nSubject: ",
      b" ".join(b"=?%s?q?s?=" % charsets[j % len(charsets)] for j in range(90000)),
      b"\n\nbody words\n")
mp = b"MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
# 4,000 parts of 800 short fields each (13 MB): every block within its bounds.
write("spread_fields", head, b"Subject: spread\n", mp,
      b"".join(b"--b\nContent-Type: text/plain\n" + b"X:a\n" * 800 + b"\npart %d\n" % i
               for i in range(4000)), b"--b--\n")
# 1,000 forwarded messages of 10 parts each, every header of 400 short fields.
inner = (b"Subject: inner\n" + b"X:a\n" * 400 + mp +
         b"".join(b"--b\nContent-Type: text/plain\n" + b"X:a\n" * 400 + b"\nword\n"
                  for _ in range(10)) + b"--b--\n")
write("forwarded_parts", head, b"Subject: forwarded\nMIME-Version: 1.0\n"
      b"Content-Type: multipart/mixed; boundary=o\n\n",
      b"".join(b"--o\nContent-Type: message/rfc822\n\n" + inner for _ in range(1000)), b"--o--\n")
# 40 parts, each with one header field folded over 1.5 MB of short lines.
write("folded_lines", head, b"Subject: folded\n", mp,
      b"".join(b"--b\nContent-Type: text/plain\nX-Folded: a\n" + b" folded words here\n" * 80000 +
               b"\nword\n" for _ in range(40)), b"--b--\n")
# 20,000 attachments, each named by encoded words and in RFC 2231 pieces.
write("named_attachments", head, b"Subject: named\n", mp,
      b"".join(b"--b\nContent-Type: application/octet-stream; name=\"=?utf-8?q?n=C3=A4me_%d?=.bin\"\n"
               b"Content-Disposition: attachment;\n filename*0*=utf-8''n%%C3%%A4me;\n"
               b" filename*1=\"_%d.bin\"\nContent-Transfer-Encoding: base64\n\nQUJD\n" % (i, i)
               for i in range(20000)), b"--b--\n")
# A message of 1 GB: a short text and a base64 attachment.
with open(os.path.join(out, "one_gb"), "wb") as f:
    f.write(head + b"Subject: big\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
            b"--b\nContent-Type: text/plain\n\nshown words\n--b\n"
            b"Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n")
    block = b"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\n" * 1000
    for _ in range((1 << 30) // len(block)): f.write(block)
    f.write(b"--b--\n")
PY

cat >"$work/python_reader.py" <<'PY'
import email, email.policy, sys
with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
for part in message.walk():
    if not part.is_multipart():
        part.get_content()
PY

python3 - "$work" "$bench/mime_cost" <<'PY'
import os, subprocess, sys, threading
work, ours = sys.argv[1], sys.argv[2]
status = 0
for name in ["many_fields", "long_line", "many_parts", "deep_nesting", "encoded_to",
             "encoded_subject", "spread_fields", "forwarded_parts", "folded_lines",
             "named_attachments", "one_gb"]:
    path = os.path.join(work, name)
    readers = [("ours", [ours, path])]
    # Python's reader holds the whole message, several times over: not the 1 GB one.
    if name != "one_gb":
        readers.append(("python", [sys.executable, os.path.join(work, "python_reader.py"), path]))
    for reader, argv in readers:
        process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        timer = threading.Timer(120, process.kill)
        timer.start()
        _, status_word, usage = os.wait4(process.pid, 0)
        timer.cancel()
        code = os.waitstatus_to_exitcode(status_word)
        cpu = usage.ru_utime + usage.ru_stime
        peak = usage.ru_maxrss / 1024
        note = "" if code == 0 else " status=%d" % code
        print("mail_cost message=%s reader=%s cpu_s=%.2f peak_mb=%.0f%s" % (name, reader, cpu, peak, note))
        if reader == "ours":
            memory = 300 if name == "one_gb" else 100
            if code != 0 or cpu > 1 or peak > memory:
                status = 1
sys.exit(status)
PY
