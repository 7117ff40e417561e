#!/usr/bin/env bash
# Installs what is missing, builds the checkout, creates the demonstration
# database when there is none and starts the program.
#
# The build is the test run's lean one (unity batches, line tables only):
# the first start compiles in minutes, and the program is a fraction of the
# size of one with full debug information. $PDV_BUILD_DIR chooses the build
# folder (default build/).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${PDV_BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/install-deps.sh"
PDV_BUILD_TARGETS="pdv pdv-demo" "$ROOT/scripts/build.sh" -DPDV_DEBUG_INFO=lines -DPDV_PCH=ON -DPDV_UNITY=ON
APP=$BUILD/app
# pdv-demo leaves neither the database nor Banco.ini after a failure (it
# says why): the next run makes the demonstration shop again.
if [[ ! -f $APP/Dados/PDV.FDB || ! -f $APP/Banco.ini ]]; then
  "$APP/pdv-demo"
fi
exec "$APP/pdv"
