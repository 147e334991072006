#!/bin/sh
# A fake Claude Code for lookups: "--version" answers as the real one does.
if [ "$1" = "--version" ]; then
  echo "2.1.3 (Claude Code)"
  exit 0
fi
for a in "$@"; do printf 'arg=%s\n' "$a"; done >> "${FINTO_REGISTRO:-/dev/null}"
