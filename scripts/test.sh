#!/usr/bin/env bash
# Installs, builds and runs the whole test suite (this is what CI runs).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${PDV_BUILD_DIR:-$ROOT/build}
# The server package only: the run uses a private server of its own, and the
# machine's server (its password, its files) is left as it is.
PDV_WITH_SERVER=1 PDV_FB_SO_PACOTE=1 "$ROOT/scripts/install-deps.sh"
# Line tables only: a backtrace still names file and line, and the build is
# faster and much smaller (a developer's build, scripts/build.sh
# alone, keeps full debug information). The common standard, Qt and JSON
# headers are precompiled once for the libraries and once for the tests;
# ccache caches the units that use them only when it may be sloppy about
# their defines and time stamps. Each target compiles its sources in batches
# (unity build), which parses the remaining headers once per batch.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
"$ROOT/scripts/build.sh" -DPDV_DEBUG_INFO=lines -DPDV_PCH=ON -DPDV_UNITY=ON

# One test talks to a real Firebird server: a private instance of this run
# (own configuration, security database and password, 127.0.0.1 and port
# $PDV_TEST_FB_PORT or 3055), stopped by its pid afterwards.
source "$ROOT/scripts/firebird-server.sh"
FB_DIR=$(mktemp -d /tmp/pdv-fbserver.XXXXXX)
trap 'stop_firebird_server; rm -rf "$FB_DIR"' EXIT
start_firebird_server "$FB_DIR" || echo "Aviso: servidor Firebird não iniciado; os testes de servidor vão falhar"
# This run has the server: a server test that does not find it fails
# instead of being skipped (as under CI).
export PDV_TEST_EXIGE_SERVIDOR=1

# The embedded engine keeps to a security database of its own: the
# demonstration database and the whole suite run beside another Firebird
# engine that holds the machine's (scripts/motor-vizinho.sh: root only, in a
# mount namespace of its own; the machine is left as it was).
DEMO_DIR=$(mktemp -d /tmp/pdv-demo-teste.XXXXXX)
"$ROOT/scripts/motor-vizinho.sh" env PDV_FIREBIRD_DIR="$DEMO_DIR/firebird" PDV_DEMO_SENHA="$(openssl rand -hex 8)" \
  PDV_DEMO_SENHA_CAIXA="$(openssl rand -hex 8)" "$BUILD/app/pdv-demo" "$DEMO_DIR" >/dev/null
rm -rf "$DEMO_DIR"

# Two tests more than processors at once: a few of the longest tests spend
# most of their time waiting on a peer or a server, not on a processor.
cd "$BUILD"
"$ROOT/scripts/motor-vizinho.sh" ctest --output-on-failure --parallel "$(($(nproc) + 2))" --timeout 900

# Every fuzz target is built above and replays its seed corpus as a test
# (label fuzz). PDV_FUZZ_RUN=1 adds the clang/libFuzzer run of
# scripts/fuzz.sh: a second build with the address sanitizer, the seeds
# again and a few seconds of mutation per target.
if [[ "${PDV_FUZZ_RUN:-0}" == 1 ]]; then
  "$ROOT/scripts/fuzz.sh"
fi

# Every benchmark once at its smallest size, each bounded in time (the
# Firebird server above still runs for bench_terminais): one that stops
# working fails the run.
"$ROOT/scripts/bench-smoke.sh"
