#!/usr/bin/env bash
# Takes the picture of the viewer (every item kind, scrolled, a tiled background, an animation)
# and of the print preview (a page with a footnote) on a virtual X server: installs what is
# missing (xvfb among it), builds the picture programs and writes build/screenshots/TZozaRiza.png
# and TRVPrintPreview.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --target qv_viewer_shot qv_preview_shot
QT_QPA_PLATFORM=xcb LANG=C.UTF-8 xvfb-run -a ./build/tests/qv_viewer_shot build/screenshots
QT_QPA_PLATFORM=xcb LANG=C.UTF-8 xvfb-run -a ./build/tests/qv_preview_shot build/screenshots
