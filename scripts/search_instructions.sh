#!/usr/bin/env bash
# Instructions per route search on the reference platforms (20 % obstacles, corner to corner),
# counted exactly by cachegrind: our search, the textbook binary-heap A* and Boost's
# astar_search of the route search benchmark. Unlike times, the counts do not move with the
# machine's load, so they show a change of a few per cent that timings on a busy machine hide.
#   scripts/search_instructions.sh [BENCH] [SIZES]
#   BENCH: the benchmark program (default build/release/bench_pathsearch)
#   SIZES: platform sizes (default "16 32 64 128")
# Each count is (instructions over N + 1 searches - over 1 search) / N, so building the platform
# and starting the program cancel out. Needs valgrind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench=${1:-$root/build/release/bench_pathsearch}
sizes=${2:-16 32 64 128}
command -v valgrind >/dev/null || { echo "search_instructions.sh: valgrind is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "search_instructions.sh: $bench is not a built benchmark (cmake --preset release && cmake --build build/release --target bench_pathsearch)" >&2; exit 1; }

count() {  # count KIND SIZE CONN RUNS -> instructions
  valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$bench" --count "$@" 2>&1 |
    sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}

printf '%6s %4s | %9s %12s | %12s %12s | %8s %8s\n' grid conn expanded search heap boost x_heap x_boost
for size in $sizes; do
  for conn in 4 8; do
    runs=$(( size >= 128 ? 20 : 200 ))
    expanded=$("$bench" --count search "$size" "$conn" 1 | cut -d' ' -f1)
    per=()
    for kind in search heap boost; do
      if ! one=$(count "$kind" "$size" "$conn" 1) || [ -z "$one" ]; then per+=(0); continue; fi
      many=$(count "$kind" "$size" "$conn" $((runs + 1)))
      per+=($(( (many - one) / runs )))
    done
    ratio() { [ "$1" -gt 0 ] && [ "$2" -gt 0 ] && awk "BEGIN { printf \"%.2f\", $2 / $1 }" || echo "-"; }
    printf '%4s^2 %4s | %9s %12s | %12s %12s | %8s %8s\n' "$size" "$conn" "$expanded" "${per[0]}" "${per[1]}" "${per[2]}" \
      "$(ratio "${per[0]}" "${per[1]}")" "$(ratio "${per[0]}" "${per[2]}")"
  done
done
