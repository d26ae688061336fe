#!/usr/bin/env bash
# Builds Skeindo and runs it on a built-in demo.
set -eu
cd "$(dirname "$0")/.."
command -v cmake >/dev/null && command -v g++ >/dev/null || {
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq cmake g++ >/dev/null
}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSKEINDO_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
build/release/bin/skeindo
