#!/usr/bin/env bash
# The one test entry: installs what is missing, configures, builds with all
# cores and runs every test on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# An include or link against the library order fails before anything builds.
python3 scripts/check_layers.py .
build=${RAVN5_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} -DRAVN5_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300
