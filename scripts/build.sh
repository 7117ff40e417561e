#!/usr/bin/env bash
# Configures and builds into build/ (or $PDV_BUILD_DIR); $PDV_BUILD_TARGETS
# limits the build to those targets.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${PDV_BUILD_DIR:-$ROOT/build}
export CCACHE_BASEDIR=$ROOT
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/pdv-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
if [[ ! -f $BUILD/build.ninja ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
targets=()
if [[ -n "${PDV_BUILD_TARGETS:-}" ]]; then
  read -r -a targets <<<"$PDV_BUILD_TARGETS"
  targets=(--target "${targets[@]}")
fi
cmake --build "$BUILD" --parallel "$(nproc)" "${targets[@]}"
