#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer on) into build-test/
# and runs every test through CTest; exits with CTest's result. Benchmarks are not part of it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
ensure_packages $STARWAKE_BUILD_PACKAGES $STARWAKE_GAME_PACKAGES $STARWAKE_TEST_PACKAGES
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test "$@"
