#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64, then every Windows test program run once under
# wine64 in a Wine prefix made for this run, with a home of its own, both removed after it, the
# command runner tried end to end in dry-run mode, and the window program's roads that need no
# window (the uninstaller's clean-up, the self-tests).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/prepara.sh
cmake --preset windows
cmake --build --preset windows
radice=$(mktemp -d "${TMPDIR:-/tmp}/vrk-wine-XXXXXX")
finisci() {
  wineserver -k 2>/dev/null || true
  rm -rf "$radice"
}
trap finisci EXIT
# Wine links the profile's desktop and documents to the home's, and its menu builder writes into
# the home's data folders: a home of the run's own keeps every test out of the real one.
casa=$radice/casa
mkdir -p "$casa/Desktop"
# Wine names the profile after USER: an accented one puts every test's home and temporary folders
# under C:\users\niccolò, as a customer's local account may be named, so that a path handed to the
# system in any encoding but UTF-8 shows.
export USER=niccolò LOGNAME=niccolò
export WINEPREFIX=$radice/prefisso WINEDEBUG=-all HOME=$casa XDG_CONFIG_HOME=$casa/.config \
  XDG_DATA_HOME=$casa/.local/share XDG_CACHE_HOME=$casa/.cache
# Made once before the tests, so that parallel test programs do not each build the prefix.
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
# The prefix plays Windows 10, as a customer's machine would: the application's Node refuses to
# start on anything older.
/usr/lib/wine/wine64 winecfg /v win10 >/dev/null 2>&1
wineserver -w
ctest --preset windows "$@"
# Both programs end to end, each script's checks all run; a failure in either fails the run.
stato=0
python3 test/windows/comando.py build/windows/velandrino-comando.exe || stato=1
python3 test/windows/velandrino.py build/windows/velandrino.exe || stato=1
exit $stato
