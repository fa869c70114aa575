#!/usr/bin/env bash
# Types Czech text with diacritics and a Cyrillic word into the editor through the key events of a
# virtual X server (xdotool), takes back a mistyped word with Backspace and selects a word with
# Shift+Left, then writes the picture build/screenshots/TZozaRizaEdit.png and prints the
# document's text. Installs what is missing (xvfb and xdotool among it) and builds the picture
# program. Not part of the test runs: the picture is for a person.
#
# xdotool types a character the keyboard lacks by mapping it to a spare key just before pressing
# it; now and then the X server delivers the key before the new mapping, so a character goes
# missing or comes as another. The run is repeated (up to three times) until the editor holds
# exactly what was typed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja > /dev/null
cmake --build build --target qv_editor_shot
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
expected='Příliš žluťoučký kůň úpěl ďábelské ódy.
Úterý, čtvrtek: ěščřžýáíé ĚŠČŘŽÝÁÍÉ ůú ďťň.
Русский: жизнь'
for attempt in 1 2 3; do
  output=$(xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    set -euo pipefail
    # A Czech keyboard holds the Czech letters on keys of their own.
    setxkbmap cz
    ./build/tests/qv_editor_shot build/screenshots --wait &
    app=$!
    window=$(xdotool search --sync --name "Quorvix editor" | head -n 1)
    xdotool windowfocus --sync "$window"
    sleep 1
    xdotool type --delay 80 "Příliš žluťoučký kůň úpěl ďábelské ódy."
    xdotool key Return
    # A capital of Latin-1 typed on a spare key needs Shift held.
    xdotool key shift+Uacute
    xdotool type --delay 80 "terý, čtvrtek: ěščřžýáíé ĚŠČŘŽ"
    xdotool key shift+Yacute shift+Aacute shift+Iacute shift+Eacute
    xdotool type --delay 80 " ůú ďťň."
    xdotool key Return
    xdotool type --delay 80 "Русский: жизнь xyz"
    xdotool key BackSpace BackSpace BackSpace BackSpace
    xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left
    xdotool key F12
    wait "$app"' 2>/dev/null)
  printf '%s\n' "$output"
  typed=$(printf '%s\n' "$output" | sed -n '/^typed:$/,/^build\//p' | sed '1d;$d')
  if [ "$typed" = "$expected" ]; then
    exit 0
  fi
  echo "attempt $attempt: the X server delivered other keys than typed; again" >&2
done
exit 1
