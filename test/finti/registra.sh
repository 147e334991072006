#!/bin/sh
# A fake outside program (curl, xdg-open, ...): appends its name, working folder and arguments,
# one per line, to the file named by FINTO_REGISTRO, and exits with FINTO_CODICE (0 by default).
{
  printf 'nome=%s\n' "$(basename "$0")"
  printf 'cartella=%s\n' "$PWD"
  for a in "$@"; do printf 'arg=%s\n' "$a"; done
} >> "${FINTO_REGISTRO:-/dev/null}"
exit "${FINTO_CODICE:-0}"
