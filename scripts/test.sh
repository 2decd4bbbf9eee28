#!/usr/bin/env bash
# The one test entry: installs what is missing, configures, builds with all
# cores and runs every test on Qt's offscreen platform.
#
# Every test program runs its cases in a shuffled order, so that a case that
# leans on what an earlier one left behind shows up. The order comes from one
# seed, printed first: RAVN5_TEST_SEED=N scripts/test.sh runs the same orders
# again. Without it each run draws a fresh seed. Extra arguments go to ctest
# (e.g. -R shell_tests).
set -euo pipefail
cd "$(dirname "$0")/.."

# GoogleTest takes seeds from 1 to 99999 (0 would mean "from the clock", which
# could not be replayed).
seed=${RAVN5_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
if ! [[ $seed =~ ^[0-9]+$ ]] || (( seed < 1 || seed > 99999 )); then
  echo "test.sh: RAVN5_TEST_SEED must be a number from 1 to 99999, not '$seed'" >&2
  exit 2
fi
echo "test.sh: shuffle seed $seed (replay with RAVN5_TEST_SEED=$seed scripts/test.sh)"

bash scripts/setup.sh
# An include or link against the library order fails before anything builds.
python3 scripts/check_layers.py .
build=${RAVN5_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} -DRAVN5_WERROR=ON >/dev/null
cmake --build "$build" --parallel "${RAVN5_BUILD_JOBS:-$(nproc)}"
cd "$build"
status=0
# The longest entries (the censuses of the program's commands and keys, each
# cut in parts) take up to about 35 s on a quiet 8-core machine and up to
# 6 min on one loaded to six busy processes per core; the time-out leaves
# room for that and still ends a hung entry (RAVN5_TEST_TIMEOUT, in seconds).
timeout=${RAVN5_TEST_TIMEOUT:-900}
# The entries wait on the dealer and on their programs more than they
# compute (one per core kept two cores half idle): two run per core, and at
# least eight side by side (two a core on a two-core machine left its cores
# idle over half the time; eight took the suite there from about 13.5 to
# about 8 minutes).
jobs=$(( $(nproc) * 2 ))
if (( jobs < 8 )); then jobs=8; fi
GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed QT_QPA_PLATFORM=offscreen \
  ctest --output-on-failure --parallel "${RAVN5_TEST_JOBS:-$jobs}" --timeout "$timeout" "$@" || status=$?
# Said again at the end, where a reader of a failed run looks first.
echo "test.sh: shuffle seed $seed"
exit $status
