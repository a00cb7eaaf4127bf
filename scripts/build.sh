#!/usr/bin/env bash
# Installs what is missing, then configures and builds.
#   build.sh [--target NAME]... [--parallel N] [-DOPTION=VALUE]...
# Without --target everything is built (the application, tests and benches);
# without --parallel with as many jobs as there are processors.
# The configuration is the same whichever script calls this, so run.sh and
# test.sh share ./build without rebuilding each other's work.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
targets=()
options=()
jobs=$(nproc)
while [ "$#" -gt 0 ]; do
  case "$1" in
    --target) targets+=(--target "$2"); shift 2 ;;
    --parallel) jobs=$2; shift 2 ;;
    --parallel=*) jobs=${1#--parallel=}; shift ;;
    *) options+=("$1"); shift ;;
  esac
done
bash "$here/scripts/setup.sh"
build="${TALLYBIRD_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DTALLYBIRD_WERROR=ON -DTALLYBIRD_SANITIZE=OFF \
  "${options[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
