#!/usr/bin/env bash
# Runs Kumopad against the simulated VTube Studio: starts build/bin/fake-vts on port 8001 with
# the sample models (token requests allowed at once), runs build/bin/kumopad, and stops the
# simulator when Kumopad exits. When something already listens on 8001 (a real VTube Studio),
# the simulator is not started and Kumopad talks to that instead.
#
# Usage: scripts/demo.sh [build-folder]     (default: build)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
app="$build/bin/kumopad"
simulator="$build/bin/fake-vts"
models="$repo/tools/fake-vts/models"
port=8001

for exe in "$app" "$simulator"; do
    if [[ ! -x "$exe" ]]; then
        echo "demo: $exe is missing; build first (make build)" >&2
        exit 1
    fi
done

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kumopad-demo.XXXXXX")"
simulator_pid=""
stop_simulator() {
    if [[ -n "$simulator_pid" ]] && kill -0 "$simulator_pid" 2>/dev/null; then
        kill "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
    fi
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
        --tokens "$build/fake-vts-tokens.json" --log "$build/fake-vts.log" <&3 &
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

# The model settings file is looked up under the home folder; point it at the sample models
# without touching the real home folder (USERPROFILE is consulted before HOME).
mkdir -p "$work/home/Documents"
ln -s "$models" "$work/home/Documents/Live2DModels"
USERPROFILE="$work/home" "$app"
