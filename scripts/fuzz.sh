#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/targets.h) under libFuzzer with the address and undefined-behaviour
# sanitizers, one target after another.
#
#   scripts/fuzz.sh [--time SECONDS] [--jobs N] [--seed S] [--no-corpus] [--no-build] [TARGET...]
#
#   --time SECONDS  how long each target runs (default 60)
#   --jobs N        cores each target uses (default 1; more runs libFuzzer's fork mode)
#   --seed S        libFuzzer's random seed (default: a new one each run)
#   --no-corpus     start from the seeds and kept inputs only, and keep nothing new (./test)
#   TARGET          scene template scene_load template_load prefs_bytes prefs_sql command
#                   input_script (default: all; the _load targets share the inputs of scene and
#                   template and only load them, thousands a second)
#
# Each target starts from the seeds made here from the shipped assets, the
# committed inputs (fuzz/corpus, fuzz/regressions) and what earlier runs found
# (build/fuzz/corpus, which grows). A fault stops the target and is saved under
# build/fuzz/findings/TARGET/; the script then exits 1 once every target has run. Keep what it
# found as a regression input: copy the file into fuzz/regressions/TARGET/ with a name that
# says what it is, and fix the fault.
#
# ORVAN_FUZZ_BIN names another folder of the fuzz_* executables (a copy, so that a long run goes
# on while the build changes); ORVAN_BUILD_JOBS the cores the build uses (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

time=60
jobs=1
seed=""
build=1
keep=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) time=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    --no-corpus) keep=0; shift ;;
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
all=(scene template scene_load template_load prefs_bytes prefs_sql command input_script)
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz.sh: no target named $t (targets: ${all[*]})" >&2; exit 2; }
done

out=build/fuzz
if [ $build = 1 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "${ORVAN_BUILD_JOBS:-4}" >/dev/null
fi

# Seeds from the shipped assets: every level; every template and catalogue under every level;
# the store files the tests use. A dictionary of the names the data files use. Each run makes
# its own, so that runs of different targets may go on side by side.
mkdir -p "$out"
run=$(mktemp -d "$out/run.XXXXXX")
trap 'rm -rf "$run"' EXIT
seeds=$run/seeds
mkdir -p "$seeds"/{scene,template,prefs_bytes,prefs_sql,command,input_script}
# (Not the stress level: twenty thousand creeps make every input a long run and add no shape of
# data the demo levels do not have.)
levels=()
for level in assets/scenes/*.json; do
  [ "$(basename "$level")" = Orvan_Stress_Wave.json ] || levels+=("$level")
done
cp "${levels[@]}" "$seeds/scene/"
for level in "${levels[@]}"; do
  l=$(basename "$level" .json)
  while IFS= read -r res; do
    p=${res#assets/Resources/}
    p=${p%.json}
    { printf '%s %s\n' "$l" "$p"; cat "$res"; } >"$seeds/template/$l.${p//\//_}"
  done < <(find assets/Resources -name '*.json' | sort)
done
cp tests/platform/fixtures/*.sqlite "$seeds/prefs_bytes/"
{
  for tok in '{' '}' '[' ']' ':' ',' 'true' 'false' 'null' '-1' '0' '1e38' '1e309' '2147483647' '18446744073709551615' '"#'; do
    printf '"%s"\n' "$(printf '%s' "$tok" | sed 's/\\/\\\\/g; s/"/\\"/g')"
  done
  {
    grep -rhoIE '"[A-Za-z_][A-Za-z0-9_/]*"' assets
    # Field names the shipped data does not use yet.
    grep -rhoE 'ORV_FIELD(_MIN|_RANGE)?\([A-Za-z_][A-Za-z0-9_]*' --include=*.cpp --include=*.h \
      core units paths waves progression firstperson support platform | sed 's/.*(/"/; s/$/"/'
    grep -rhoE 'ORV_FIELD_AS\("[A-Za-z_]+"' --include=*.cpp --include=*.h \
      core units paths waves progression firstperson support platform | sed 's/.*(//'
  } | sort -u | sed 's/"/\\"/g; s/^/"/; s/$/"/'
} >"$run/json.dict"

dict_for() {
  case "$1" in
    scene*|template*|input_script) echo "$run/json.dict" ;;
    prefs_sql) echo fuzz/sql.dict ;;
    command) echo fuzz/command.dict ;;
    *) echo "" ;;
  esac
}
max_len_for() {
  case "$1" in
    scene*|template*|prefs_bytes) echo 65536 ;;
    *) echo 4096 ;;
  esac
}

# The store targets write a file per input: memory is faster than a disk. Allocation stacks of
# five frames and a smaller quarantine keep the sanitizer's cost down without hiding a fault.
[ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=5:quarantine_size_mb=64}

status=0
for t in "${targets[@]}"; do
  corpus=$out/corpus/$t
  [ $keep = 0 ] && corpus=$(mktemp -d)
  findings=$out/findings/$t
  mkdir -p "$corpus" "$findings"
  args=(-max_total_time="$time" -timeout=20 -rss_limit_mb=1024 -max_len="$(max_len_for "$t")"
        -artifact_prefix="$findings/" -print_final_stats=1)
  d=$(dict_for "$t")
  [ -n "$d" ] && args+=(-dict="$d")
  [ -n "$seed" ] && args+=(-seed="$seed")
  [ "$jobs" -gt 1 ] && args+=(-fork="$jobs")
  f=${t%_load}  # the folder of its inputs
  inputs=("$corpus" "$seeds/$f")
  [ "$f" != "$t" ] && [ $keep = 1 ] && [ -d "$out/corpus/$f" ] && inputs+=("$out/corpus/$f")  # what the player target found
  for extra in fuzz/corpus/$f fuzz/regressions/$f; do [ -d "$extra" ] && inputs+=("$extra"); done
  log=$out/fuzz_$t.log
  [ $keep = 0 ] && log=$out/fuzz_$t.short.log  # a short run leaves a long run's log alone
  echo "== $t: ${time}s on $jobs core(s) (log $log)"
  started=$(date +%s)
  if ! "${ORVAN_FUZZ_BIN:-$out}/fuzz_$t" "${args[@]}" "${inputs[@]}" >"$log" 2>&1; then
    echo "   FAULT FOUND: $(grep -m1 -E 'ERROR: |runtime error|fuzz target found a fault' "$log" || tail -1 "$log")"
    echo "   input saved in $findings/ (reproduce: $out/fuzz_$t FILE)"
    status=1
  fi
  # The count of inputs run: libFuzzer's final statistics, or in fork mode its last status line.
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | tail -1 | grep -oE '[0-9]+$' || true)
  [ -z "$runs" ] && runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  echo "   ${runs:-?} inputs run in $(( $(date +%s) - started )) s"
  [ $keep = 0 ] && rm -rf "$corpus"
done
exit $status
