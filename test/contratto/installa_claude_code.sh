#!/usr/bin/env bash
# Installs the real Claude Code CLI, at the version pinned below, into a cache folder (the build
# folder's claude-code/ by default) and prints the path of its executable. A cache that already
# holds this version is reused without asking the registry; npm checks the package integrity
# against the registry's checksums when it installs.
#
# The npm package is only a wrapper: the native program comes in a platform package
# (@anthropic-ai/claude-code-linux-x64 and siblings, optional dependencies) and the wrapper's
# postinstall links it over bin/claude.exe, which is what the package's `claude` command runs.
# When install scripts are disabled bin/claude.exe stays a stub, so the platform binary is the
# fallback.
#
# Exit codes: 0 installed (path on stdout, also written to <cache>/claude.percorso);
# 77 the npm registry cannot be reached (nothing to test against); 1 any other failure.
set -euo pipefail

VERSIONE=2.1.358
cache=${1:?uso: installa_claude_code.sh CARTELLA_CACHE}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
moduli=$cache/node_modules/@anthropic-ai

# Prints the first candidate executable that answers --version with the pinned version.
trova_eseguibile() {
  local candidato
  for candidato in "$moduli/claude-code/bin/claude.exe" "$moduli"/claude-code-*/claude; do
    [[ -x "$candidato" ]] || continue
    if [[ "$(timeout 20 "$candidato" --version 2>/dev/null || true)" == "$VERSIONE "* ]]; then
      echo "$candidato"
      return 0
    fi
  done
  return 1
}

if eseguibile=$(trova_eseguibile); then
  echo "$eseguibile" > "$cache/claude.percorso"
  echo "$eseguibile"
  exit 0
fi

rm -f "$cache/claude.percorso"
if ! timeout 30 npm view "@anthropic-ai/claude-code@$VERSIONE" version --no-update-notifier >/dev/null 2>&1; then
  echo "installa_claude_code: il registro npm non risponde: Claude Code $VERSIONE non installato, prove saltate" >&2
  exit 77
fi

echo "installa_claude_code: installo @anthropic-ai/claude-code@$VERSIONE in $cache" >&2
timeout 600 npm install --prefix "$cache" --no-audit --no-fund --no-update-notifier --save-exact \
  --loglevel=error "@anthropic-ai/claude-code@$VERSIONE" >&2

if ! eseguibile=$(trova_eseguibile); then
  echo "installa_claude_code: installato, ma nessun eseguibile risponde con la versione $VERSIONE" >&2
  exit 1
fi
echo "$eseguibile" > "$cache/claude.percorso"
echo "$eseguibile"
