#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain build
# and once under AddressSanitizer and UndefinedBehaviorSanitizer. The plain
# build also installs the Python module with pip into a virtual environment
# and runs the Slurm script on a local one-node cluster
# (FILAMORPH_SKIP_CLUSTER=1 passes the latter where it cannot run).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILAMORPH_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
tests/scripts/python_wheel_test.sh build .
tests/scripts/slurm_cluster_test.sh build/cli/filamorph .

if [ "${FILAMORPH_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFILAMORPH_SANITIZE=ON -DFILAMORPH_WERROR=ON \
    -DFILAMORPH_BUILD_APP=OFF -DFILAMORPH_BUILD_BENCH=OFF -DFILAMORPH_BUILD_PYTHON=OFF
  cmake --build build-sanitize -j "$jobs"
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fi
