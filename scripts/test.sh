#!/usr/bin/env bash
# Builds everything (warnings are errors) and runs every test headless.
#   test.sh             the plain build in ./build
#   test.sh --sanitize  an ASan+UBSan build in ./build-sanitize; any report fails its test
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
for a in "$@"; do
  case "$a" in
    --sanitize) sanitize=1 ;;
    *) echo "test.sh: unknown option '$a'" >&2; exit 2 ;;
  esac
done
if [ "$sanitize" = 1 ]; then
  build="${TALLYBIRD_BUILD_DIR:-$here/build-sanitize}"
  TALLYBIRD_BUILD_DIR="$build" bash "$here/scripts/build.sh" -DTALLYBIRD_SANITIZE=ON
else
  build="${TALLYBIRD_BUILD_DIR:-$here/build}"
  TALLYBIRD_BUILD_DIR="$build" bash "$here/scripts/build.sh"
fi
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
