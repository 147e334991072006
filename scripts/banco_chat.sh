#!/usr/bin/env bash
# Runs the chat's benchmarks and prints their figures: a chat child's start (spawn to the exec of
# the program in Claude Code's place, with a 5 MiB ~/.claude.json), the chat page headless
# (Chromium) and in the real window (the application under WebKitWebDriver on a virtual display),
# a whole turn with the real Claude Code on the fake Messages API beside a minimal Node driver of
# the same program (installed into the build by the contract tests' script, which asks the npm
# registry the first time), and the hook's start to answer.
# Not tests: the figures depend on the machine and on what else runs on it.
#   scripts/banco_chat.sh [avvio|pagina|finestra|turno|giudice ...]    (all without arguments)
# VRK_PRESET picks the build (release by default; ci reuses the test build).
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"
"$radice/scripts/prepara.sh"

preset=${VRK_PRESET:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target velandrino bench_chat bench_orologio bench_turno bench_gancio
build="$radice/build/$preset"

parti=("$@")
((${#parti[@]})) || parti=(avvio pagina finestra turno giudice)
for parte in "${parti[@]}"; do
  case "$parte" in
    avvio)
      # The first start alone in its program, so that nothing is remembered yet; then the later ones.
      "$build/bench/bench_chat" --benchmark_filter='avvio_figlio/primo'
      "$build/bench/bench_chat" --benchmark_filter='avvio_figlio/(dopo|file_cambiato)' ;;
    pagina)
      node bench/chat-pagina.mjs ;;
    finestra)
      xvfb-run -a -s "-screen 0 1280x900x24" node bench/chat-finestra.mjs "$build/velandrino" "$(command -v WebKitWebDriver)" ;;
    turno)
      test/contratto/installa_claude_code.sh "$build/claude-code" >/dev/null
      "$build/bench/bench_turno" ;;
    giudice)
      "$build/bench/bench_gancio" ;;
    *)
      echo "banco_chat: parte sconosciuta: $parte (avvio, pagina, finestra, turno o giudice)" >&2
      exit 2 ;;
  esac
done
