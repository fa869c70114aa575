#!/usr/bin/env bash
# Takes the pictures of the viewer under the mouse (a word drag, a hovered link, a table's cells
# selected by dragging with a link in a cell hovered) and of an editor's drop caret under a drag of
# text, on a virtual X server: installs what is missing (xvfb among it), builds the picture program
# and writes build/screenshots/WordDrag.png, LinkHover.png, TableCells.png and DropCaret.png. Not
# part of the test runs: the pictures are for a person.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja > /dev/null
cmake --build build --target qv_interaction_shots
QT_QPA_PLATFORM=xcb LANG=C.UTF-8 xvfb-run -a ./build/tests/qv_interaction_shots build/screenshots
