#!/usr/bin/env bash
# Builds what is out of date, then runs every test.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ ! -f "$root/build/build.ninja" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja ${QX_CMAKE_ARGS:-}
fi
cmake --build "$root/build"
# A test that hangs fails after ten minutes instead of holding the run: the
# slowest cases take seconds, also on two cores.
ctest --test-dir "$root/build" --output-on-failure --timeout 600 -j"$(nproc)" "$@"
