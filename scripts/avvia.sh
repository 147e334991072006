#!/usr/bin/env bash
# Builds the application and starts it. Without a display it starts it under a virtual one (Xvfb),
# saves a screenshot of its first screen and prints where.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
cd "$radice"
"$radice/scripts/prepara.sh"

cmake --preset release >/dev/null
cmake --build --preset release --target velandrino
programma="$radice/build/release/velandrino"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$programma" "$@"
fi

echo "avvia: nessun display: avvio Velandrino in un display virtuale (Xvfb)."
foto="$radice/build/release/prima-schermata.png"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_BACKEND=x11
# The page draws when the web process is up, which on a busy machine takes a while: the shot waits
# until the middle of the screen is no longer one flat colour (at most VRK_SECONDI_FOTO seconds),
# then gives the first screen's checks two seconds more.
secondi=${VRK_SECONDI_FOTO:-60}
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  "$1" "${@:4}" & app=$!
  for ((i = 0; i < $3; i++)); do
    sleep 1
    kill -0 "$app" 2>/dev/null || break
    import -window root "$2"
    varia=$(convert "$2" -crop 1000x600+140+150 -format "%[fx:standard_deviation>0.01]" info:)
    [[ $varia == 1 ]] && { sleep 2; import -window root "$2"; break; }
  done
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
' avvia "$programma" "$foto" "$secondi" "$@"
echo "avvia: schermata salvata in $foto"
