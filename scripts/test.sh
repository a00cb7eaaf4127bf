#!/usr/bin/env bash
# Builds everything (warnings are errors) and runs every test headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/build.sh" -DTALLYBIRD_WERROR=ON
build="${TALLYBIRD_BUILD_DIR:-$here/build}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
