#!/usr/bin/env bash
# Runs a test binary with its database fixtures on the run's Firebird server
# under a terminal's login (PDV_TEST_NO_SERVIDOR). Without a server it is
# skipped, except where the run requires one (CI).
if [[ -z ${PDV_TEST_FB_SERVER:-} ]]; then
  echo "PDV_TEST_FB_SERVER not set: run through scripts/test.sh to start the server"
  [[ -n ${CI:-}${PDV_TEST_EXIGE_SERVIDOR:-} ]] && exit 1
  exit 77
fi
PDV_TEST_NO_SERVIDOR=1 exec "$@"
