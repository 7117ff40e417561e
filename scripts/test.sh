#!/usr/bin/env bash
# Installs, builds and runs the whole test suite (this is what CI runs).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${PDV_BUILD_DIR:-$ROOT/build}
PDV_WITH_SERVER=1 "$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"

# One test talks to a real Firebird server: start it for the run, stop it after.
source "$ROOT/scripts/firebird-server.sh"
start_firebird_server "$BUILD/fbserver" || echo "Aviso: servidor Firebird não iniciado; o teste de servidor vai falhar"
trap stop_firebird_server EXIT

cd "$BUILD"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
