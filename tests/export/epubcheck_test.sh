#!/bin/sh
# The sample book's EPUB in Debian's epubcheck: no fatal error, no error, no warning.
#   epubcheck_test.sh TOOL VIEWER SAMPLE_DIR
set -eu
tool=$1 viewer=$2 sample=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/marqelot-epub.XXXXXX")
trap 'rm -rf "$work"' EXIT
jar=/usr/share/java/epubcheck.jar
if [ ! -f "$jar" ] || ! command -v java >/dev/null; then
  echo "no epubcheck: scripts/install-deps test installs it (Debian's epubcheck)" >&2
  exit 1
fi
"$tool" build "$sample" -o "$work/livre" --viewer "$viewer" >/dev/null
"$tool" export "$work/livre" --epub "$work/livre.epub" 2>/dev/null
# Java keeps its preferences under HOME: the test's own folder.
HOME=$work java -jar "$jar" "$work/livre.epub" >"$work/report" 2>&1 || {
  cat "$work/report" >&2
  exit 1
}
cat "$work/report"
grep -q "0 fatals / 0 errors / 0 warnings" "$work/report"
