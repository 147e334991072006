#!/bin/sh
# A fake node. "--version" prints the file "versione" beside it (v20.19.3 without one) and exits
# with the number in the file "codice" beside it (0 without one); with a file "dormi" it first
# sleeps that many seconds. Anything else appends its arguments to FINTO_REGISTRO.
qui=$(dirname "$0")
if [ "$1" = "--version" ]; then
  [ -f "$qui/dormi" ] && sleep "$(cat "$qui/dormi")"
  if [ -f "$qui/versione" ]; then cat "$qui/versione"; else echo v20.19.3; fi
  exit "$(cat "$qui/codice" 2>/dev/null || echo 0)"
fi
for a in "$@"; do printf 'arg=%s\n' "$a"; done >> "${FINTO_REGISTRO:-/dev/null}"
