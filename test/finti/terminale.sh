#!/bin/sh
# A fake terminal emulator: appends its arguments to FINTO_REGISTRO, then runs the command that
# follows -e, -x or -- (or its arguments themselves), as a real emulator would in its window.
for a in "$@"; do printf 'arg=%s\n' "$a"; done >> "${FINTO_REGISTRO:-/dev/null}"
case "$1" in -e|-x|--) shift ;; esac
exec "$@"
