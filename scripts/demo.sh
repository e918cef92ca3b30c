#!/usr/bin/env bash
# Runs Kumopad against the simulated VTube Studio: starts build/bin/fake-vts on port 8001 with
# the sample models (token requests allowed at once), runs build/bin/kumopad, and stops the
# simulator when Kumopad exits. When something already listens on 8001 (a real VTube Studio),
# the simulator is not started and Kumopad talks to that instead.
#
# Discovery: a second simulator ("VTube Studio Window 2", on a free port, not configured) and the
# first announce themselves on UDP 127.0.0.1:$discovery_port, where Kumopad listens for the demo
# (KUMOPAD_DISCOVERY_PORT), so the instances card offers the second one to add with one click.
# The demo port keeps real VTube Studio announcements on 47779 out of the demo.
#
# Usage: scripts/demo.sh [build-folder]     (default: build)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
app="$build/bin/kumopad"
simulator="$build/bin/fake-vts"
models="$repo/tools/fake-vts/models"
port=8001
discovery_port=47781

for exe in "$app" "$simulator"; do
    if [[ ! -x "$exe" ]]; then
        echo "demo: $exe is missing; build first (make build)" >&2
        exit 1
    fi
done

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kumopad-demo.XXXXXX")"
simulator_pid=""
second_pid=""
stop_simulator() {
    for pid in "$simulator_pid" "$second_pid"; do
        if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap stop_simulator EXIT
trap 'exit 130' INT TERM

if port_in_use; then
    echo "demo: port $port is already in use (a running VTube Studio?); not starting the simulator."
else
    # Commands for the simulator go through a FIFO kept open here, so it can be steered while
    # Kumopad runs; its answers appear in this terminal.
    control="$work/control"
    if mkfifo "$control" 2>/dev/null; then
        exec 3<>"$control"
    else
        control=""
        exec 3</dev/null
    fi
    # Tokens are kept beside the build, so Kumopad's stored token still works next time.
    "$simulator" --port "$port" --model-file "$models/sample.json" --token-policy allow \
        --tokens "$build/fake-vts-tokens.json" --log "$build/fake-vts.log" \
        --broadcast "127.0.0.1:$discovery_port" <&3 &
    simulator_pid=$!
    exec 3<&-
    for _ in $(seq 50); do
        port_in_use && break
        if ! kill -0 "$simulator_pid" 2>/dev/null; then
            echo "demo: the simulator did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "demo: simulated VTube Studio on ws://localhost:$port; messages are logged to $build/fake-vts.log"
    if [[ -n "$control" ]]; then
        echo "demo: steer it with e.g.  echo 'load <modelID>' > $control   (also: unload, drop,"
        echo "      policy allow|deny|never, delay <ms>); model ids:"
        sed -n 's/^ *"modelID": "\([^"]*\)".*/        \1/p' "$models/sample.json"
    fi
fi

# The second simulator: not configured in Kumopad, found through its announcement. Its control
# FIFO switches its API off and on ("api off", "api on") to show how the card tells.
control2="$work/control2"
if mkfifo "$control2" 2>/dev/null; then
    exec 4<>"$control2"
else
    control2=""
    exec 4</dev/null
fi
"$simulator" --port 0 --model-file "$models/sample.json" --token-policy allow \
    --tokens "$build/fake-vts-tokens-2.json" --log "$build/fake-vts-2.log" \
    --broadcast "127.0.0.1:$discovery_port" --window-title "VTube Studio Window 2" \
    <&4 >"$work/second.out" &
second_pid=$!
exec 4<&-
second_port=""
for _ in $(seq 50); do
    second_port="$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$work/second.out" 2>/dev/null)"
    [[ -n "$second_port" ]] && break
    sleep 0.1
done
if [[ -n "$second_port" ]]; then
    echo "demo: a second simulated VTube Studio (\"VTube Studio Window 2\") on port $second_port,"
    echo "      not added: the instances card offers it under \"Found on this computer\"."
    if [[ -n "$control2" ]]; then
        echo "demo: switch its API with  echo 'api off' > $control2   (and 'api on')"
    fi
else
    echo "demo: the second simulator did not start; discovery is not shown" >&2
fi

# The model settings file is looked up under the home folder; point it at the sample models
# without touching the real home folder (USERPROFILE is consulted before HOME).
mkdir -p "$work/home/Documents"
ln -s "$models" "$work/home/Documents/Live2DModels"
USERPROFILE="$work/home" KUMOPAD_DISCOVERY_PORT="$discovery_port" "$app"
