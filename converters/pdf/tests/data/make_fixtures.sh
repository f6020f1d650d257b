#!/bin/sh
# Remakes the committed PDF fixtures of the converter's tests (needs
# LibreOffice and qpdf; the tests themselves need neither):
#   report.pdf     exported by LibreOffice from report.fodt, a two-page
#                  document with a title;
#   encrypted.pdf  report.pdf that needs a user password to be opened.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
soffice --headless "-env:UserInstallation=file://$tmp/profile" --convert-to pdf \
  --outdir "$tmp" report.fodt >/dev/null
cp "$tmp/report.pdf" report.pdf
qpdf --encrypt opensesame ownerword 256 -- report.pdf encrypted.pdf
