#!/usr/bin/env bash
# Installs what is missing, builds the checkout, creates the demonstration
# database when there is none and starts the program.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${PDV_BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/install-deps.sh"
PDV_BUILD_TARGETS="pdv pdv-demo" "$ROOT/scripts/build.sh"
APP=$BUILD/app
if [[ ! -f $APP/Dados/PDV.FDB ]]; then
  "$APP/pdv-demo"
fi
exec "$APP/pdv"
