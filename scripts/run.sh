#!/usr/bin/env bash
# Builds Tallybird and starts it on the current desktop.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/build.sh"
build="${TALLYBIRD_BUILD_DIR:-$here/build}"
if [ ! -x "$build/app/tallybird" ]; then
  echo "Everything is built, but there is no application to start yet: the application shell has not landed."
  exit 0
fi
exec "$build/app/tallybird" "$@"
