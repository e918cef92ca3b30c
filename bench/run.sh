#!/usr/bin/env bash
# Runs every benchmark of a build and prints one table of figures (measured, target, met?),
# then records it in bench/README.md with the date and the machine's core count (what each figure
# measures, and what was changed to meet it, is in bench/NOTES.md).
#
# Usage: bench/run.sh [build-folder]        (default: build)
# Long runs are shortened by default; for the full figures set e.g.
#   KUMOPAD_BENCH_MOTION_SECONDS=60 KUMOPAD_BENCH_SOAK_SECONDS=600 make bench
# bench_window runs the program's real window on an X server of its own: it needs Xvfb and
# xdotool, and reports no figures without them; its web-view column needs chromium (not installed
# by scripts/deps.sh) and says "not measured" without it.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
figures="$(mktemp "${TMPDIR:-/tmp}/kumopad-figures.XXXXXX")"
trap 'rm -f "$figures"' EXIT
export KUMOPAD_BENCH_FIGURES="$figures"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Shortened by default; the benchmarks themselves default to the full 60 s and 600 s.
export KUMOPAD_BENCH_MOTION_SECONDS="${KUMOPAD_BENCH_MOTION_SECONDS:-15}"
export KUMOPAD_BENCH_SOAK_SECONDS="${KUMOPAD_BENCH_SOAK_SECONDS:-120}"

failed=()
for exe in "$build"/bench/bench_*; do
    [[ -x "$exe" && -f "$exe" ]] || continue
    name="$(basename "$exe")"
    echo "== $name" >&2
    if ! "$exe" --benchmark_counters_tabular=true >&2; then
        failed+=("$name")
    fi
done

cores="$(nproc)"
load="$(cut -d' ' -f1-3 /proc/loadavg)"
date="$(date -u +%Y-%m-%d)"
table="$(
    printf '| %s | %s | %s | %s |\n' "figure" "measured" "target" "met?"
    printf '|---|---|---|---|\n'
    grep -v $'^W[0-9]*\t' "$figures" | sort -t$'\t' -k1,1V |
        while IFS=$'\t' read -r key figure measured target verdict; do
            printf '| %s %s | %s | %s | %s |\n' "$key" "$figure" "$measured" "$target" "$verdict"
        done
)"
# What the user sees (bench_window): the real window, the same program offscreen and the web-view
# deck side by side; each W row's measured field holds the three columns.
user_table=""
if grep -q $'^W[0-9]*\t' "$figures"; then
    user_table="$(
        printf '| %s | %s | %s | %s | %s | %s |\n' "figure (200-tile deck, 1440x880 window)" \
            "Kumopad, real window (Xvfb)" "Kumopad, offscreen" "web-view deck (Chromium)" \
            "target" "met?"
        printf '|---|---|---|---|---|---|\n'
        grep $'^W[0-9]*\t' "$figures" | sort -t$'\t' -k1,1V |
            while IFS=$'\t' read -r key figure measured target verdict; do
                printf '| %s %s | %s | %s | %s |\n' "$key" "$figure" "$measured" "$target" \
                    "$verdict"
            done
    )"
fi

echo
echo "Kumopad benchmarks, $date, $cores cores (load average at the end: $load)"
if [[ -n "$user_table" ]]; then
    echo
    echo "$user_table"
    echo
fi
echo "$table"
if ((${#failed[@]})); then
    echo "benchmarks that failed: ${failed[*]}"
fi

{
    echo "# Benchmark results"
    echo
    echo "Recorded by \`make bench\` on $date on a machine with $cores cores"
    echo "(load average at the end of the run: $load)."
    echo
    if [[ -n "$user_table" ]]; then
        echo "What the user sees, on a real window beside a web-view deck of the same 200 tiles:"
        echo
        echo "$user_table"
        echo
    fi
    echo "$table"
    if ((${#failed[@]})); then
        echo
        echo "Benchmarks that failed: ${failed[*]}"
    fi
    echo
    echo "What each figure measures, and what was changed to meet it: [NOTES.md](NOTES.md)."
} >"$repo/bench/README.md"
((${#failed[@]} == 0))
