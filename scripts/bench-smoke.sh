#!/usr/bin/env bash
# Runs every benchmark of the build once, at its smallest size and with few
# rounds (PDV_BENCH_RAPIDO=1), each bounded in time: one that fails, crashes
# or hangs fails the step (its output is printed whole). Such short runs
# prove the benchmarks work; their figures mean little. Exit status 2 of a
# benchmark (its work done, a target missed) passes here with a note:
# targets are for a quiet machine. A benchmark built but missing from the
# list below fails the step.
#
#   scripts/bench-smoke.sh             (build in build/ or $PDV_BUILD_DIR)
#
# bench_terminais needs the tests' Firebird server (PDV_TEST_FB_SERVER,
# PDV_TEST_FB_PASSWORD, PDV_TEST_FB_SERVER_DIR, as scripts/test.sh starts it).
# PDV_BENCH_SMOKE_LIMITE: seconds one benchmark may take (default 60);
# PDV_BENCH_SMOKE_JOBS: benchmarks at once (default: twice the processors;
# most of a benchmark's time is its disk and its pauses).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${PDV_BUILD_DIR:-$ROOT/build}
LIMITE=${PDV_BENCH_SMOKE_LIMITE:-60}
# Few rounds, and databases without forced writes: what is proved is the
# work, not the disk's time.
export PDV_BENCH_RAPIDO=1 PDV_BENCH_SEM_FORCED_WRITES=1
JOBS=${PDV_BENCH_SMOKE_JOBS:-$((2 * $(nproc)))}

# name | environment | arguments; the longest first, so that none of them
# ends the run alone
LISTA=(
  "bench_balanca||"
  "bench_pedidos|PDV_BENCH_PRODUTOS=5000|"
  "bench_tef_servicos||"
  "bench_etiquetas||"
  "bench_sale|PDV_BENCH_PRODUTOS=1000|"
  "bench_receber||"
  "bench_pix_fechamento||1"
  "bench_closing_nfce||1 500"
  "bench_restaurante||"
  "bench_cadastros||"
  "bench_caixa|PDV_BENCH_VENDAS=1000|"
  "bench_cheque_hook||"
  "bench_closing||1"
  "bench_closing_eventos||1"
  "bench_core||"
  "bench_danfe_pagina||"
  "bench_dfe_sign||5"
  "bench_dfe_ws||2"
  "bench_nfe_xml||5"
  "bench_pix_api||10"
  "bench_receipt_tags||"
  "bench_sat_cfe||5"
  "bench_sat_fechamento||1"
  "bench_tef_api||"
  "bench_tef_bibliotecas||"
  "bench_tef_scope_tpag_paykit||"
  "bench_tef_txt||"
  "bench_terminais|PDV_BENCH_VENDAS=2 PDV_BENCH_PAUSA_MS=10|1"
  "bench_web||"
)
# Programs of the benchmark folders that are no benchmark.
AUXILIARES=" bench_gerenciador_standin "

[[ -d $BUILD/bench ]] || { echo "Pasta de benchmarks não encontrada: $BUILD/bench" >&2; exit 1; }
LOGS=$(mktemp -d /tmp/pdv-bench-smoke.XXXXXX)
trap 'rm -rf "$LOGS"' EXIT

declare -A programa
while IFS= read -r -d '' f; do
  programa[$(basename "$f")]=$f
done < <(find "$BUILD/bench" -type f -name 'bench_*' -perm -u+x ! -name '*.so' -print0)

falhas=0
declare -A listado
for linha in "${LISTA[@]}"; do listado[${linha%%|*}]=1; done
for nome in "${!programa[@]}"; do
  if [[ -z ${listado[$nome]:-} && $AUXILIARES != *" $nome "* ]]; then
    echo "FALHA $nome: benchmark sem linha em scripts/bench-smoke.sh" >&2
    falhas=$((falhas + 1))
  fi
done

# One benchmark: its output in $LOGS/<name>.log, "<status> <seconds>" in
# $LOGS/<name>.rc (status 124 when it ran out of time).
roda() {
  local nome=$1 ambiente=$2 argumentos=$3 inicio rc
  local -a env_=() args_=()
  [[ -n $ambiente ]] && read -r -a env_ <<<"$ambiente"
  [[ -n $argumentos ]] && read -r -a args_ <<<"$argumentos"
  inicio=${EPOCHREALTIME/,/.}
  rc=0
  (cd "$LOGS" && env "${env_[@]}" timeout -k 10 "$LIMITE" "${programa[$nome]}" "${args_[@]}") \
    >"$LOGS/$nome.log" 2>&1 </dev/null || rc=$?
  echo "$rc $(awk -v a="$inicio" -v b="${EPOCHREALTIME/,/.}" 'BEGIN { printf "%.1f", b - a }')" >"$LOGS/$nome.rc"
}

inicio=$(date +%s)
ativos=0
for linha in "${LISTA[@]}"; do
  IFS='|' read -r nome ambiente argumentos <<<"$linha"
  if [[ -z ${programa[$nome]:-} ]]; then
    # Built only where its peer library is installed (see bench/*/CMakeLists.txt).
    echo "aviso: $nome não foi construído"
    continue
  fi
  roda "$nome" "$ambiente" "$argumentos" &
  ativos=$((ativos + 1))
  if ((ativos >= JOBS)); then
    wait -n || true
    ativos=$((ativos - 1))
  fi
done
wait

for linha in "${LISTA[@]}"; do
  nome=${linha%%|*}
  [[ -f $LOGS/$nome.rc ]] || continue
  read -r rc segundos <"$LOGS/$nome.rc"
  case $rc in
    0) printf 'ok    %-28s %6.1f s\n' "$nome" "$segundos" ;;
    2) printf 'meta  %-28s %6.1f s  (trabalho feito, meta não atingida nesta máquina)\n' "$nome" "$segundos" ;;
    *)
      if ((rc == 124 || rc == 137)); then
        printf 'FALHA %-28s %6.1f s  não terminou em %d s\n' "$nome" "$segundos" "$LIMITE"
      else
        printf 'FALHA %-28s %6.1f s  código de saída %d\n' "$nome" "$segundos" "$rc"
      fi
      sed 's/^/    | /' "$LOGS/$nome.log"
      falhas=$((falhas + 1))
      ;;
  esac
done
echo "benchmarks (fumaça): $((${#LISTA[@]})) na lista, $falhas falhas, $(($(date +%s) - inicio)) s"
((falhas == 0))
