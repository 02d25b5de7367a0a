#!/usr/bin/env bash
# Builds the web build's libraries from Debian's source packages with Debian's emscripten, into a
# cache outside the clone keyed by their versions, so a second build finds them at once.
#   scripts/web/deps.sh PREFIX_FILE   writes the prefix's path to PREFIX_FILE
# Only Bullet is compiled: the web platform needs no SDL (emscripten's html5 API does its work),
# the settings store keeps to the browser's storage (no SQLite), and the header-only libraries
# (GLM, nlohmann-json, stb) are linked into the prefix from Debian's packages, so no wasm build
# ever sees /usr/include.
set -euo pipefail
out="${1:?usage: deps.sh PREFIX_FILE}"
cache="${RINGPEG_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ringpeg-web}"
j=${RINGPEG_JOBS:-$(nproc 2>/dev/null || echo 2)}
say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
export NODE_PATH=/usr/share/nodejs

emver=$(dpkg-query -W -f='${Version}' emscripten)

# apt-get source needs a deb-src entry; one is added that mirrors the machine's Debian entry.
ensure_deb_src() {
  if apt-get source --print-uris bullet >/dev/null 2>&1; then return 0; fi
  local list=/etc/apt/sources.list.d/ringpeg-deb-src.sources uris="" signed=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uris=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
    signed=$(awk '/^Signed-By:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uris" ] && [ -f /etc/apt/sources.list ]; then
    uris=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^(http|https|file):/) { print $i; exit } }' /etc/apt/sources.list)
  fi
  [ -n "$uris" ] || { echo "deps: no Debian entry in the apt sources to mirror as deb-src" >&2; exit 1; }
  say "adding a deb-src entry for $uris"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  {
    echo "Types: deb-src"
    echo "URIs: $uris"
    echo "Suites: bookworm"
    echo "Components: main"
    [ -n "$signed" ] && echo "Signed-By: $signed"
  } | "${sudo[@]}" tee "$list" >/dev/null
  "${sudo[@]}" apt-get update -qq
}

src_version() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1; }

ensure_deb_src
bullet_ver=$(src_version bullet)
[ -n "$bullet_ver" ] || { echo "deps: no source package for bullet" >&2; exit 1; }
# The recipe number changes whenever this script builds differently.
recipe=3
prefix="$cache/r${recipe}-bullet-${bullet_ver}-emscripten-${emver}"

if [ ! -f "$prefix/.done" ]; then
  say "building Bullet $bullet_ver with emscripten $emver into $prefix"
  rm -rf "$prefix" "$prefix.work"
  mkdir -p "$prefix.work"
  (cd "$prefix.work" && apt-get source -qq --download-only bullet >/dev/null && dpkg-source -x --no-check ./*.dsc src >/dev/null)
  emcmake cmake -S "$prefix.work/src" -B "$prefix.work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="-O3" -DCMAKE_CXX_FLAGS="-O3" \
    -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DBUILD_PYBULLET=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF -DINSTALL_LIBS=ON \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_BULLET_ROBOTICS_EXTRA=OFF -DBUILD_BULLET_ROBOTICS_GUI_EXTRA=OFF \
    >"$prefix.work/configure.log" 2>&1 || { tail -30 "$prefix.work/configure.log" >&2; exit 1; }
  cmake --build "$prefix.work/build" -j "$j" >"$prefix.work/build.log" 2>&1 || { tail -30 "$prefix.work/build.log" >&2; exit 1; }
  cmake --install "$prefix.work/build" >/dev/null
  # Header-only libraries: Debian's own headers, seen through the prefix.
  for d in glm nlohmann stb; do ln -sfn "/usr/include/$d" "$prefix/include/$d"; done
  # stb's headers only: the build compiles the implementations it uses with emcc.
  printf 'prefix=%s\nName: stb\nDescription: stb headers\nVersion: 0\nCflags: -I${prefix}/include/stb\n' "$prefix" \
    >"$prefix/lib/pkgconfig/stb.pc"
  rm -rf "$prefix.work"
  touch "$prefix/.done"
fi
echo "$prefix" >"$out"
