#!/usr/bin/env bash
# Builds Starwake (Release, into build/) and starts it. Extra arguments go to the game:
#   ./play.sh --headless
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
# A player's build: no tests and no developer tools, so none of their packages either.
ensure_packages $STARWAKE_BUILD_PACKAGES $STARWAKE_GAME_PACKAGES
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target starwake >&2
exec ./build/starwake "$@"
