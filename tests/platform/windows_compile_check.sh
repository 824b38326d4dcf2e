#!/usr/bin/env bash
# Compiles the Windows back end with the portable platform sources using mingw-w64 and links them
# into a DLL, so every Windows function they call must exist.
# Usage: windows_compile_check.sh SOURCE_DIR [-Werror]
set -euo pipefail
source_dir=$1
warning_flags=(-Wall -Wextra ${2:+"$2"})
compiler=x86_64-w64-mingw32-g++
if ! command -v "$compiler" >/dev/null; then
  echo "windows compile check: $compiler is missing; install g++-mingw-w64-x86-64 (./setup installs it)" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
objects=()
for source in "$source_dir"/src/platform/*.cpp "$source_dir"/src/platform/windows/*.cpp; do
  relative=${source#"$source_dir"/src/}
  object="$out/${relative//\//_}.o"
  "$compiler" -std=c++20 "${warning_flags[@]}" -c -I"$source_dir/src" "$source" -o "$object"
  objects+=("$object")
done
"$compiler" -shared -static -o "$out/corvalo_platform.dll" "${objects[@]}" -luser32 -lshell32
echo "windows compile check: ${#objects[@]} sources compiled with $compiler and linked"
