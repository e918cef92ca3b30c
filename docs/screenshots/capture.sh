#!/usr/bin/env bash
# Retakes the README screenshots: runs the simulated VTube Studio and Kumopad on a private X
# server (Xvfb, 1600 x 1000, no window manager, so the window lands at 80,60), drives it with
# xdotool and captures the window with xwd. The click positions follow the current layout of the
# full window; check the pictures after a layout change.
#
# Usage: docs/screenshots/capture.sh [build-folder]      (default: build; needs xdotool)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
out="$repo/docs/screenshots"
display=:87
port=8001

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "capture: port $port is in use; stop what listens there first" >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kumopad-shots.XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
sleep 1
"$build/bin/fake-vts" --port "$port" --model-file "$repo/tools/fake-vts/models/sample.json" \
    --token-policy allow --log "$work/fake-vts.log" &
pids+=($!)
mkdir -p "$work/home/Documents" "$work/run"
chmod 700 "$work/run"
ln -s "$repo/tools/fake-vts/models" "$work/home/Documents/Live2DModels"
sleep 1
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM=xcb "$build/bin/kumopad" >"$work/kumopad.log" 2>&1 &
pids+=($!)
sleep 5

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
away() { xdotool mousemove 1200 1100; sleep 1; }

# The main window, corners outside its rounded frame made transparent, at most $2 pixels wide.
grab() {
    local id
    id=$(xdotool search --name '^Kumopad$' | while read -r w; do
        xdotool getwindowgeometry "$w" | grep -qE 'Geometry: (1x1|3x3)$' || echo "$w"
    done | head -1)
    xwd -id "$id" -silent | convert xwd:- "$work/raw.png"
    local w h
    w=$(identify -format %w "$work/raw.png")
    h=$(identify -format %h "$work/raw.png")
    convert "$work/raw.png" -alpha set -fuzz 3% -fill none \
        -draw "color 0,0 floodfill" -draw "color $((w - 1)),0 floodfill" \
        -draw "color 0,$((h - 1)) floodfill" -draw "color $((w - 1)),$((h - 1)) floodfill" \
        -resize "${2:-1200}x>" -strip -define png:compression-level=9 "$out/$1"
}

click 1465 169 0.8          # the gear menu
click 1337 223 0.7          # English
xdotool key Escape
click 525 480 0.4           # switch three hotkeys on
click 880 480 0.4
click 640 650 0.4
click 1457 257 0.8          # Actions: add
click 1347 305 1            # a hotkey combo
click 799 250 0.2 && xdotool key ctrl+a && xdotool type --delay 30 "Happy face"
click 564 662 0.3           # two of its hotkeys
click 564 746 0.3
away && grab combo-editor.png
click 1002 848 1            # save
away && grab main-light.png
click 1417 169 0.4          # dark theme
away && grab main-dark.png
click 1321 169 1.5          # compact mode
click 1115 335 1.2          # open the panel
xdotool mousemove 200 900 && sleep 1.2
grab compact-dark.png 420
echo "capture: wrote $out/{main-light,main-dark,combo-editor,compact-dark}.png"
