#!/usr/bin/env bash
# Builds the application alone (no tests, no benches) in ./build and starts it
# on the current desktop. test.sh builds the rest in the same folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${TALLYBIRD_BUILD_DIR:-$here/build}"
TALLYBIRD_BUILD_DIR="$build" bash "$here/scripts/build.sh" --target tallybird
binary="$build/app/tallybird"
if [ ! -x "$binary" ]; then
  echo "run.sh: the build finished but $binary is missing; nothing to start." >&2
  exit 1
fi
exec "$binary" "$@"
