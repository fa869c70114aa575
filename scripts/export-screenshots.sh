#!/usr/bin/env bash
# Shoots the HTML pages of the export tests (tests/data/richtext/export/*.html, *.xhtml, with
# their picture files) with headless Chromium into build/export-screenshots/, for a person to
# compare the two dialects and their variants by eye. Chromium is an oracle, installed locally
# (apt-get install chromium); this script is not run in CI and its pictures are not committed.
set -euo pipefail
cd "$(dirname "$0")/.."
data=$(pwd)/tests/data/richtext/export
shots=build/export-screenshots
mkdir -p "$shots"
for page in "$data"/*.html "$data"/*.xhtml; do
  name=$(basename "$page")
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=900,1400 \
    --screenshot="$shots/$name.png" "file://$page" > /dev/null 2>&1
  echo "$shots/$name.png"
done
