#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, sanitizers) and runs every one of them at once for a
# bounded time over its committed corpus in fuzz/corpora/<name>. New inputs go to a temporary
# folder, so a run never changes the committed corpora; a crash leaves its input in
# build/fuzz/trovati/ and fails the run. VRK_FUZZ_SECONDI sets the time of each (default 30).
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"
"$radice/scripts/prepara.sh"

secondi=${VRK_FUZZ_SECONDI:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_tutti

trovati="$radice/build/fuzz/trovati"
mkdir -p "$trovati"
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

pids=() nomi=()
for bersaglio in build/fuzz/fuzz/fuzz_*; do
  nome=${bersaglio##*/fuzz_}
  mkdir -p "$lavoro/$nome"
  "$bersaglio" -max_total_time="$secondi" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -artifact_prefix="$trovati/$nome-" "$lavoro/$nome" "fuzz/corpora/$nome" >"$lavoro/$nome.log" 2>&1 &
  pids+=($!) nomi+=("$nome")
done

falliti=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${nomi[$i]}: $(grep -E '^Done [0-9]+ runs' "$lavoro/${nomi[$i]}.log" || echo 'done')"
  else
    falliti=$((falliti + 1))
    echo "fuzz ${nomi[$i]}: FAILED, its input is in $trovati" >&2
    tail -40 "$lavoro/${nomi[$i]}.log" >&2
  fi
done
echo "fuzz: ${#pids[@]} targets, $falliti with a finding"
exit $((falliti > 0))
