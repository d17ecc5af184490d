#!/bin/bash
# Installs the built program into a fresh prefix and checks the installed tree:
# the stripped program, which starts there and keeps its records in data/
# beside bin/; the template database and both print templates; a valid desktop
# entry and its icon. Then installs again, as an upgrade does, and checks that
# the records and the help folder are as they were.
# usage: install.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
program=
trap '[[ -n $program ]] && kill "$program" 2>/dev/null; wait; rm -rf "$work"' EXIT
# A space in the path, as in many a user's folder name.
prefix="$work/Orvik Programm"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate is missing (desktop-file-utils, see scripts/install-deps.sh)"

"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null

for file in bin/orvik dbBase/Orvik.abs dbBase/Nachweis.WPT dbBase/NachweisFachbericht1.WPT \
    share/applications/orvik.desktop share/icons/hicolor/32x32/apps/orvik.png; do
    [[ -s $prefix/$file ]] || fail "$file is not installed"
done
[[ -d $prefix/hilfe ]] || fail "the help folder hilfe/ is not installed"
if readelf -S "$prefix/bin/orvik" | grep -qE '\.symtab|\.debug_'; then
    fail "bin/orvik is not stripped"
fi
[[ $(head -c 8 "$prefix/share/icons/hicolor/32x32/apps/orvik.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
    fail "the icon is no PNG file"

entry=$prefix/share/applications/orvik.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qxF "Exec=\"$prefix/bin/orvik\"" "$entry" || fail "the desktop entry does not start the installed program"
grep -qxF "Icon=$prefix/share/icons/hicolor/32x32/apps/orvik.png" "$entry" ||
    fail "the desktop entry does not show the installed icon"
if grep -qF "$prefix/data" "$build/install_manifest.txt"; then
    fail "the install writes into data/"
fi

# The installed program starts and lays out its first apprentice in data/.
mkdir -m 700 "$work/runtime" "$work/home"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" \
    https_proxy=http://127.0.0.1:1 http_proxy=http://127.0.0.1:1 no_proxy= \
    "$prefix/bin/orvik" >"$work/program.log" 2>&1 &
program=$!
for ((tries = 0; ; tries++)); do
    [[ -d $prefix/data/Benutzer_001 && -s $prefix/data/Datenbank/Orvik.abs ]] && break
    kill -0 "$program" 2>/dev/null || fail "the installed program ended: $(cat "$work/program.log")"
    ((tries < 600)) || fail "the installed program made no data/ within a minute"
    sleep 0.1
done
kill "$program"
wait "$program" || true
program=

# An upgrade leaves the records and the documents put into hilfe/ alone.
echo "%PDF-1.4" >"$prefix/hilfe/Berufsbildungsgesetz.pdf"
snapshot() {
    (cd "$prefix" && find data hilfe -printf '%y %p\n' && find data hilfe -type f -exec md5sum {} +) | sort
}
before=$(snapshot)
"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null
[[ $(snapshot) == "$before" ]] || fail "installing again changed data/ or hilfe/"
echo "installed tree complete, desktop entry valid, data/ kept over a second install"
