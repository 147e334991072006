#!/bin/sh
# A fake outside program (curl, xdg-open, python3, ...): appends its name, working folder,
# arguments and environment, one per line, to the file named by FINTO_REGISTRO (with
# FINTO_INGRESSO=1 also its standard input); prints FINTO_STAMPA, waits FINTO_ATTESA seconds and
# exits with FINTO_CODICE.
{
  printf 'nome=%s\n' "$(basename "$0")"
  printf 'cartella=%s\n' "$PWD"
  for a in "$@"; do printf 'arg=%s\n' "$a"; done
  env | sed 's/^/env=/'
  if [ "${FINTO_INGRESSO:-}" = 1 ]; then printf 'ingresso='; cat; printf '\n'; fi
} >> "${FINTO_REGISTRO:-/dev/null}"
[ -n "${FINTO_STAMPA:-}" ] && printf '%s\n' "$FINTO_STAMPA"
[ -n "${FINTO_ATTESA:-}" ] && sleep "$FINTO_ATTESA"
exit "${FINTO_CODICE:-0}"
