#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64, then every Windows test program run once under
# wine64 in a Wine prefix made for this run and removed after it, and the command runner tried end
# to end in dry-run mode.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/prepara.sh
cmake --preset windows
cmake --build --preset windows
prefisso=$(mktemp -d "${TMPDIR:-/tmp}/vrk-wine-XXXXXX")
export WINEPREFIX=$prefisso WINEDEBUG=-all
finisci() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefisso"
}
trap finisci EXIT
# Made once before the tests, so that parallel test programs do not each build the prefix.
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
wineserver -w
ctest --preset windows "$@"
python3 test/windows/comando.py build/windows/velandrino-comando.exe
