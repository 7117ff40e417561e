#!/usr/bin/env bash
# Configures and builds into build/ (or $PDV_BUILD_DIR); $PDV_BUILD_TARGETS
# limits the build to those targets, $PDV_JOBS the jobs at once (default: one
# per processor). Options given here (-DNAME=VALUE) are
# applied to the build folder each time, after the defaults.
#
# The default build compiles each target's sources in batches (unity build)
# with the shared precompiled headers, as the test run does, so that a name
# two files of one batch both define shows in this build too.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${PDV_BUILD_DIR:-$ROOT/build}
export CCACHE_BASEDIR=$ROOT
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/pdv-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# The precompiled header is cached only when ccache may be sloppy about its
# defines and time stamps.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
if [[ ! -f $BUILD/build.ninja || $# -gt 0 ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDV_UNITY=ON -DPDV_PCH=ON "$@"
fi
targets=()
if [[ -n "${PDV_BUILD_TARGETS:-}" ]]; then
  read -r -a targets <<<"$PDV_BUILD_TARGETS"
  targets=(--target "${targets[@]}")
fi
cmake --build "$BUILD" --parallel "${PDV_JOBS:-$(nproc)}" "${targets[@]}"
