#!/usr/bin/env bash
# Builds the Debian package from the build and checks what it holds and what it depends on:
# run-time libraries by their Debian names, never a -dev package or a compiler.
# usage: package_e2e.sh BUILD_DIR WORK_DIR      (exit 77: no dpkg tools here, skipped)
set -euo pipefail
build=$1 work=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
shopt -s nullglob
debs=("$work"/orvan_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one orvan_*.deb in $work, found ${#debs[@]}"; exit 1; }
deb=$(realpath "${debs[0]}")
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/orvan /usr/share/applications/orvan.desktop /usr/share/man/man6/orvan.6 \
         /usr/share/icons/hicolor/32x32/apps/orvan.png /usr/share/icons/hicolor/128x128/apps/orvan.png \
         /usr/share/orvan/assets/scenes/Orvan_Demo_FixedPath.json /usr/share/orvan/assets/Sounds/GameWon.wav; do
  grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done
if grep -E '^/usr/(include|lib/cmake)|/bench_|/test_' "$work/contents"; then fail "the package holds build files"; fi

[ "$(dpkg-deb -f "$deb" Package)" = orvan ] || fail "the package is not called orvan"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# One package name a line, versions and alternatives set apart.
tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g' | grep -v '^$' >"$work/depends"
needs() { grep -qxF "$1" "$work/depends" || fail "the package does not depend on $1 (it depends on: $depends)"; }
for lib in libc6 libstdc++6 libsqlite3-0 libfmt9; do needs "$lib"; done
if grep -q '^ORVAN_CLIENT:BOOL=ON' "$build/CMakeCache.txt"; then
  for lib in libsdl2-2.0-0 libepoxy0 libopenal1 libgl1; do needs "$lib"; done
  # The windowed client is a module the program loads when a window opens.
  grep -Eqx '/usr/lib(/[^/]+)?/orvan/orvan-client.so' "$work/contents" || fail "the package lacks the windowed client module"
fi
if grep -E -- '-dev$|^(g\+\+|gcc|cmake|ninja-build|pkg-config)$' "$work/depends"; then
  fail "the package depends on build tools"
fi
dpkg-deb -f "$deb" Section | grep -qx games || fail "the package is not in the games section"

# The packaged program, unpacked anywhere, finds the packaged assets beside it.
dpkg-deb -x "$deb" "$work/root"
(cd / && env -u ORVAN_ASSETS HOME="$work" "$work/root/usr/bin/orvan" levels) >"$work/levels" ||
  fail "the packaged orvan levels failed"
grep -q '^Orvan_Demo_Maze ' "$work/levels" || fail "the packaged game does not list its levels"
(cd / && env -u ORVAN_ASSETS HOME="$work" "$work/root/usr/bin/orvan" settings) | grep -q "assets .*$work/root/usr/share/orvan/assets" ||
  fail "the packaged game does not read its own assets"
if grep -q '^ORVAN_CLIENT:BOOL=ON' "$build/CMakeCache.txt"; then
  rc=0
  (cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u ORVAN_HEADLESS_FALLBACK HOME="$work" \
     "$work/root/usr/bin/orvan" play Orvan_Demo_Maze) >/dev/null 2>"$work/play.err" || rc=$?
  [ $rc = 3 ] && grep -q "no display" "$work/play.err" ||
    fail "the packaged program did not load its windowed client (exit $rc): $(cat "$work/play.err")"
fi
# apt can resolve every dependency (a simulation: nothing is installed).
if command -v apt-get >/dev/null; then
  apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install the package"; }
fi
echo "Debian package $(basename "$deb"): ok"
