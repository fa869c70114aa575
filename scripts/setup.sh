#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config lld
          qt6-base-dev libqscintilla2-qt6-dev libjpeg62-turbo-dev
          fonts-liberation fonts-dejavu-core libgtest-dev libgmock-dev libxml2-utils
          # a face with the Chinese, Japanese and Korean characters that the fallback finds for
          # the Western faces (the smaller fonts-droid-fallback has no Korean)
          fonts-noto-cjk
          # faces with the OpenType tables that shape Devanagari (Hindi) and Bengali: conjuncts
          # and vowel signs (Arabic is shaped in DejaVu Sans)
          fonts-lohit-deva fonts-lohit-beng-bengali
          # Thai, and emoji (Symbola draws them in outlines, which print as text)
          fonts-tlwg-loma-ttf fonts-symbola
          # Tamil, Sinhala, Ethiopic, Khmer and Myanmar, scripts of the tests of the world's scripts
          fonts-lohit-taml fonts-lklug-sinhala fonts-sil-abyssinica fonts-khmeros fonts-sil-padauk
          # the oblique faces of DejaVu, which have no Arabic or Hebrew: the fallback of italic text
          fonts-dejavu-extra
          # the XHTML DTDs, for validating exported pages without the network
          w3c-sgml-lib
          # Qt's own dialogs and buttons in Czech (qtbase_cs)
          qt6-translations-l10n
          # libwmf finds its font map only with the URW fonts, which apt would leave out as a recommendation.
          qt6-svg-dev libwmf-dev fonts-urw-base35 libemf2svg-dev xvfb xauth
          # pdfinfo, pdftotext and pdftoppm read back what the printing tests write.
          poppler-utils
          # the paper sources a printer reports come from CUPS.
          libcups2-dev
          # the pages of printed PDF files are read back (their text maps) through zlib.
          zlib1g-dev
          # scripts/editor-shot.sh types into the editor through the virtual X server.
          xdotool
          # scripts/unity-check.py checks the batches of the libraries and the tests.
          python3
          # the levels of the bidirectional algorithm (GNU FriBidi, fed with ICU's character
          # data), and the Unicode Character Database's conformance file for them
          # (BidiCharacterTest.txt); the editing-session fuzz target checks the layout's levels
          # against ICU's
          libfribidi-dev libicu-dev unicode-data)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
