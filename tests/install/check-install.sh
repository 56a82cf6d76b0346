#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then builds a C program that includes
# every installed header and links through pkg-config, and a CMake project that uses
# find_package(sotto); both create and delete an engine.
set -euo pipefail
build=$1; source=$2; extra_flags=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for header in "$prefix"/include/sotto/*.h; do
  echo "#include <sotto/$(basename "$header")>"
done > "$prefix/all_headers.c"
cat "$source/tests/install/engine_roundtrip.c" >> "$prefix/all_headers.c"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -pedantic $extra_flags $(pkg-config --cflags sotto) \
  "$prefix/all_headers.c" -o "$prefix/c_host" $(pkg-config --libs sotto)
"$prefix/c_host"

mkdir -p "$prefix/cmake_host"
cat > "$prefix/cmake_host/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(cmake_host C CXX)
find_package(sotto REQUIRED)
add_executable(cmake_host "$prefix/all_headers.c")
target_compile_options(cmake_host PRIVATE $extra_flags)
target_link_options(cmake_host PRIVATE $extra_flags)
target_link_libraries(cmake_host PRIVATE sotto::sotto)
CMAKE
cmake -S "$prefix/cmake_host" -B "$prefix/cmake_host/build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/cmake_host/build" >/dev/null
"$prefix/cmake_host/build/cmake_host"
test -x "$prefix/bin/sotto" || { echo "player not installed"; exit 1; }
echo "install check passed"
