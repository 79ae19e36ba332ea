#!/usr/bin/env bash
# Installs the build to a fresh prefix, then runs the installed game from an unrelated folder
# with no asset override: `orvan levels` and `orvan sim` must print what the build prints, and
# the program must read the installed assets, not the source tree's.
# usage: install_e2e.sh BUILD_DIR BUILT_ORVAN WORK_DIR
set -euo pipefail
build=$1 built=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work/elsewhere" "$work/home"
prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/orvan share/applications/orvan.desktop share/man/man6/orvan.6 \
         share/icons/hicolor/16x16/apps/orvan.png share/icons/hicolor/48x48/apps/orvan.png \
         share/icons/hicolor/256x256/apps/orvan.png share/orvan/assets/scenes/Orvan_Demo_Maze.json \
         share/orvan/assets/Resources/DB_Orvan/TowerDB.json share/orvan/assets/Sounds/MusicLoop.wav; do
  [ -e "$prefix/$f" ] || fail "the install lacks $f"
done
grep -q '^Exec=orvan$' "$prefix/share/applications/orvan.desktop" || fail "the desktop entry does not run orvan"
grep -q '^\.SH EXIT STATUS' "$prefix/share/man/man6/orvan.6" || fail "the manual page has no exit status section"
# Each icon is a PNG of the size its folder names (width and height from the PNG header).
for dir in "$prefix"/share/icons/hicolor/*x*; do
  size=${dir##*/}
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$dir/apps/orvan.png")
  [ "${w}x${h}" = "$size" ] || fail "the $size icon is ${w}x${h}"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$prefix/share/applications/orvan.desktop"; fi

installed="$prefix/bin/orvan"
run() {  # the game as a player would run it: another folder, a home of its own, no overrides
  (cd "$work/elsewhere" && env -u ORVAN_ASSETS HOME="$work/home" XDG_DATA_HOME= XDG_STATE_HOME= "$@")
}
run "$built" levels >"$work/levels.build"
run "$installed" levels >"$work/levels.installed"
cmp "$work/levels.build" "$work/levels.installed" || fail "orvan levels differs between the build and the install"
[ "$(wc -l <"$work/levels.installed")" -ge 4 ] || fail "the installed game lists fewer than 4 levels"

# Every playable demo level (the perk shop has nothing to simulate).
for level in $(awk '$1 ~ /^Orvan_Demo_/ {print $1}' "$work/levels.build"); do
  args=(sim "$level" --bot auto --seed 3)
  run "$built" "${args[@]}" >"$work/sim.build"
  run "$installed" "${args[@]}" >"$work/sim.installed"
  cmp "$work/sim.build" "$work/sim.installed" || fail "orvan sim $level differs between the build and the install"
  grep -q '^result=' "$work/sim.installed" || fail "orvan sim $level printed no result"
done

# It reads its own assets: the installed folder is named, and a level changed there shows.
run "$installed" settings | grep -q "assets .*$prefix/share/orvan/assets" || fail "the installed game does not use its own assets"
cp "$prefix/share/orvan/assets/scenes/Orvan_Demo_Maze.json" "$prefix/share/orvan/assets/scenes/Installed_Only.json"
run "$installed" levels | grep -q "^Installed_Only " || fail "the installed game did not read the installed levels"
# ORVAN_ASSETS still wins.
(cd "$work/elsewhere" && HOME="$work/home" ORVAN_ASSETS="$(dirname "$built")/nowhere" "$installed" levels >/dev/null 2>&1) &&
  fail "ORVAN_ASSETS pointing nowhere was ignored"

# The windowed client is a module beside the program's install, loaded when a window opens: the
# installed program finds it (and then says there is no display here), while a program moved
# away from it says in one line that the client is missing.
if grep -q '^ORVAN_CLIENT:BOOL=ON' "$build/CMakeCache.txt"; then
  modules=("$prefix"/lib*/orvan/orvan-client.so)
  [ -e "${modules[0]}" ] || fail "the install lacks the windowed client (lib/orvan/orvan-client.so)"
  nodisplay() { run env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u ORVAN_HEADLESS_FALLBACK "$@"; }
  rc=0; nodisplay "$installed" play Orvan_Demo_Maze >/dev/null 2>"$work/play.err" || rc=$?
  [ $rc = 3 ] && grep -q "no display" "$work/play.err" || fail "the installed client did not load (exit $rc): $(cat "$work/play.err")"
  mkdir -p "$work/moved/bin" && cp "$installed" "$work/moved/bin/orvan"
  rc=0; nodisplay "$work/moved/bin/orvan" play Orvan_Demo_Maze >/dev/null 2>"$work/moved.err" || rc=$?
  [ $rc = 3 ] && [ "$(wc -l <"$work/moved.err")" = 1 ] && grep -q "no windowed client: orvan-client.so is missing" "$work/moved.err" ||
    fail "a program without its client module said (exit $rc): $(cat "$work/moved.err")"
  # It still plays headless.
  run "$work/moved/bin/orvan" sim Orvan_Demo_FixedPath --bot auto --max-time 5 | grep -q '^result=' ||
    fail "a program without its client module does not simulate"
fi

run "$installed" --version | grep -Eq '^orvan [0-9]+\.[0-9]+\.[0-9]+ \(commit [0-9a-f]+(-modified)?|unknown\)' ||
  fail "orvan --version does not give a version and a commit"
echo "install to a prefix: ok"
