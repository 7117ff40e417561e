#!/usr/bin/env bash
# Builds every libFuzzer target (PDV_FUZZ) with clang in a build folder of
# its own, replays each one's seed corpus and then fuzzes it for a few
# seconds. A target that no longer builds, or a seed input that crashes one,
# fails the run: both are the same on every machine. What the few seconds of
# mutation find is printed with its reproducer but does not fail the run, so
# a test run's result never depends on the luck of the mutator; add such an
# input to the target's fuzz_corpus_* folder once it is mended, and it gates
# from then on.
#
#   PDV_FUZZ_BUILD_DIR   build folder (default build-fuzz/)
#   PDV_FUZZ_SEGUNDOS    seconds per target (default 5)
#   PDV_FUZZ_JOBS        parallel compile jobs (default: the processors)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${PDV_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SEGUNDOS=${PDV_FUZZ_SEGUNDOS:-5}
JOBS=${PDV_FUZZ_JOBS:-$(nproc)}
export CCACHE_BASEDIR=$ROOT
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/pdv-ccache}
inicio=$(date +%s)

# Only the fuzz targets and the libraries they link are built: -O1 finds
# the same faults as -O2 at a fraction of the compile time, and no debug
# information is needed to read a sanitizer's report of a seed input.
if [[ ! -f $BUILD/build.ninja ]]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DPDV_FUZZ=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -g0" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g0" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address" >/dev/null
fi
mapfile -t linhas <"$BUILD/fuzz_alvos.txt"
alvos=()
for l in "${linhas[@]}"; do [[ -n $l ]] && alvos+=("${l%% *}"); done
echo "Alvos de fuzzing: ${#alvos[@]}"
cmake --build "$BUILD" --parallel "$JOBS" --target "${alvos[@]}"
construido=$(date +%s)

# The corpus of a target is the fuzz_corpus_<x> folder beside its first
# source whose <x> is the longest part of the target's name, else the
# folder's fuzz_corpus, else none. New inputs go to a scratch folder, so the
# seed corpora in the tree stay as they are.
corpus_de() {
  local nome=$1 pasta=$2 melhor="" d s
  for d in "$pasta"/fuzz_corpus_*; do
    [[ -d $d ]] || continue
    s=${d##*/fuzz_corpus_}
    if [[ $nome == *"$s"* && ${#s} -gt ${#melhor} ]]; then melhor=$s; fi
  done
  if [[ -n $melhor ]]; then echo "$pasta/fuzz_corpus_$melhor"
  elif [[ -d $pasta/fuzz_corpus ]]; then echo "$pasta/fuzz_corpus"
  fi
}
rascunho=$(mktemp -d /tmp/pdv-fuzz.XXXXXX)
trap 'rm -rf "$rascunho"' EXIT
falhas=()
achados=()
for l in "${linhas[@]}"; do
  [[ -n $l ]] || continue
  nome=${l%% *}
  pasta=${l#* }
  bin=$(find "$BUILD" -type f -name "$nome" -perm -u+x | head -1)
  [[ -n $bin ]] || { falhas+=("$nome (não construído)"); continue; }
  corpus=$(corpus_de "$nome" "$pasta")
  mkdir -p "$rascunho/$nome"
  # The seeds once each (-runs=0): the gate.
  if [[ -n $corpus ]] && ! (cd "$rascunho/$nome" && "$bin" -runs=0 -timeout=25 -rss_limit_mb=2048 \
          "$corpus" >"$rascunho/$nome.sementes.log" 2>&1); then
    falhas+=("$nome")
    tail -40 "$rascunho/$nome.sementes.log"
  fi
  # Then mutation for a few seconds; -max_len follows the largest seed, so
  # the deep documents get through.
  if ! (cd "$rascunho/$nome" && "$bin" -max_total_time="$SEGUNDOS" -timeout=25 -rss_limit_mb=2048 \
          -print_final_stats=0 "$rascunho/$nome" ${corpus:+"$corpus"} >"$rascunho/$nome.log" 2>&1); then
    achados+=("$nome")
    grep -A3 -E "^(==[0-9]+== ?ERROR|SUMMARY|terminate called|  what\(\))|^Base64:" "$rascunho/$nome.log" | head -20
  fi
  echo "  $nome: ${corpus:-sem corpus}"
done
fim=$(date +%s)
echo "Fuzzing: construção $((construido - inicio)) s, execução $((fim - construido)) s"
if ((${#achados[@]})); then
  echo "Aviso: o fuzzing achou entradas que derrubam: ${achados[*]} (reprodutor acima, em Base64)" >&2
fi
if ((${#falhas[@]})); then
  echo "Alvos com falha: ${falhas[*]}" >&2
  exit 1
fi
