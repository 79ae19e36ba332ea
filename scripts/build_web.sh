#!/usr/bin/env bash
# Builds the browser version with Emscripten (the `web` preset) and puts the page together in
# build/web/site: index.html, orvan.js, orvan.wasm and orvan.data (the packed assets).
# ORVAN_BUILD_JOBS sets the parallel compile jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v emcc >/dev/null; then
  echo "emcc is missing: run scripts/install-deps.sh (Debian's emscripten package)" >&2
  exit 1
fi
# Emscripten's tools run on Node.js and need Debian's JavaScript modules (acorn), which a Node.js
# from elsewhere does not look for; Node 20's own fetch breaks Emscripten 3.1's file loading.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if node --version 2>/dev/null | grep -qE '^v(1[89]|2[0-9])\.'; then
  export NODE_OPTIONS="--no-experimental-fetch${NODE_OPTIONS:+ $NODE_OPTIONS}"
fi
jobs=${ORVAN_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
site=build/web/site
mkdir -p "$site"
cp web/index.html build/web/orvan.js build/web/orvan.wasm build/web/orvan.data "$site"/
cp dist/icons/orvan-64.png "$site"/icon.png
echo "The page is in $site"
