#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, and the npm
# packages of package.json (the browser tests' driver) into node_modules.
# As root it runs apt-get; otherwise it prints the exact command to run and fails.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  nlohmann-json3-dev libfmt-dev libcli11-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-graph-dev
  python3-matplotlib
  # The Debian package: cpack finds the run-time libraries' package names with dpkg-shlibdeps.
  dpkg-dev
  # Checks the data schemas against the shipped files in the tests.
  python3-jsonschema
  # The windowed client: window, GL context and input; OpenGL through libepoxy; sound; PNG files.
  libsdl2-dev libepoxy-dev libopenal-dev libstb-dev
  # The interface's typeface.
  fonts-dejavu-core
  # Mesa's software renderer and EGL, so the client and its golden-image tests run with no GPU
  # and no display (SDL's offscreen driver), and an X server with tools for window tests.
  libgl1-mesa-dri libegl-mesa0 xvfb xauth xdotool
  # libFuzzer: the fuzz targets and their short runs in the tests.
  clang-14 libclang-rt-14-dev
  # The browser build (Emscripten, with Node.js) and the browser its tests run it in.
  emscripten chromium
)
# npm installs the browser tests' driver (package.json); a Node.js from elsewhere brings its own.
if ! command -v npm >/dev/null; then
  packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The browser tests' driver (playwright-core, from npm as package-lock.json names it), in the
# project's node_modules.
node_packages() {
  local root
  root="$(cd "$(dirname "$0")/.." && pwd)"
  if [ ! -f "$root/node_modules/playwright-core/package.json" ]; then
    echo "Installing the npm packages of package.json"
    (cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  node_packages
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || true
  apt-get install -y -q --no-install-recommends "${missing[@]}"
  node_packages
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
