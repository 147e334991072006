#!/usr/bin/env bash
# Builds the project and runs every test: unit tests, page tests in headless Chromium and the
# end-to-end tests of the real window under Xvfb. With --sanitizer, the unit tests run once more in
# an address+undefined-sanitizer build.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"
"$radice/scripts/prepara.sh"

preset=ci
[[ "${1:-}" == "--sanitizer" ]] && preset=sanitizer

export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
