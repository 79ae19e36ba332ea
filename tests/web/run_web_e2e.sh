#!/usr/bin/env bash
# The browser build's end-to-end tests (tests/web/web_e2e.js), run by ctest:
#   run_web_e2e.sh build                  builds the page (scripts/build_web.sh)
#   run_web_e2e.sh session ORVAN OUT      the scripted touch session: the desktop build plays the
#                                         script first (its trace, and its picture against the golden image)
#   run_web_e2e.sh panels ORVAN OUT       every panel by touch at 360x640
#   run_web_e2e.sh levels ORVAN OUT       the four demo levels played by the best bot, in the desktop
#                                         build first, then in the page: the same traces
# Exits 77 (skipped) when Emscripten, Chromium or the npm packages are not installed
# (scripts/install-deps.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
mode=$1
missing=()
command -v emcc >/dev/null || missing+=(emscripten)
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || missing+=(chromium)
command -v node >/dev/null || missing+=(nodejs)
[ -f "$root/node_modules/playwright-core/package.json" ] || missing+=("npm packages (npm ci)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: missing ${missing[*]}; scripts/install-deps.sh installs them"
  exit 77
fi
site="$root/build/web/site"
case "$mode" in
  build)
    exec bash "$root/scripts/build_web.sh"
    ;;
  session)
    orvan=$2 out=$3
    mkdir -p "$out"
    script="$root/tests/web/session_360x640.json"
    frames=1500
    # The desktop's run of the same script and seed: its trace is what the page must write.
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "$orvan" play menu/Orvan_DemoMenu --bot player \
      --seed 1 --frames $frames --size 360x640 --script "$script" --hidden --events "$out/desktop.jsonl" \
      --screenshot "$out/desktop.png" --compare "$root/tests/web/golden/session_360x640.png" --tolerance 8
    exec node "$root/tests/web/web_e2e.js" session --site "$site" --out "$out" --script "$script" --frames $frames \
      --native-trace "$out/desktop.jsonl" --golden "$root/tests/web/golden/session_360x640.png"
    ;;
  levels)
    orvan=$2 out=$3
    mkdir -p "$out"
    levels=(Orvan_Demo_FixedPath Orvan_Demo_Maze Orvan_Demo_Maze_Loop Orvan_Demo_Maze_Terrain)
    frames=30000
    for level in "${levels[@]}"; do
      SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "$orvan" play "$level" --bot auto --seed 1 \
        --frames $frames --size 1280x720 --hidden --events "$out/$level.jsonl"
    done
    exec node "$root/tests/web/web_e2e.js" levels --site "$site" --out "$out" --levels "$(IFS=,; echo "${levels[*]}")" \
      --frames $frames --native-dir "$out"
    ;;
  panels)
    out=$3
    exec node "$root/tests/web/web_e2e.js" panels --site "$site" --out "$out"
    ;;
  *)
    echo "usage: run_web_e2e.sh build | session ORVAN OUT | levels ORVAN OUT | panels ORVAN OUT" >&2
    exit 2
    ;;
esac
