#!/usr/bin/env bash
# Builds every libFuzzer target (PDV_FUZZ) with clang and the address
# sanitizer in a build folder of its own, replays each one's seed corpus and
# then fuzzes it for a few seconds. The ordinary build replays the same
# seeds without the sanitizer as tests; this is the deeper run, asked for
# with PDV_FUZZ_RUN=1 in scripts/test.sh or run alone. A target that no
# longer builds, or a seed input that crashes one, fails the run: both are
# the same on every machine. What the few seconds of mutation find is
# printed with its reproducer but does not fail the run, so a test run's
# result never depends on the luck of the mutator; add such an input to the
# target's seed folder once it is mended, and it gates from then on.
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
else
  cmake "$BUILD" >/dev/null  # the list of targets and seed folders as the tree has them now
fi
mapfile -t linhas <"$BUILD/fuzz_alvos.txt"
alvos=()
for l in "${linhas[@]}"; do [[ -n $l ]] && alvos+=("${l%% *}"); done
echo "Alvos de fuzzing: ${#alvos[@]}"
cmake --build "$BUILD" --parallel "$JOBS" --target "${alvos[@]}"
construido=$(date +%s)

# Each line of the list: the target and its seed folders (see pdv_fuzz_corpus
# in cmake/Pdv.cmake). New inputs go to a scratch folder, so the seed corpora
# in the tree stay as they are.
rascunho=$(mktemp -d /tmp/pdv-fuzz.XXXXXX)
trap 'rm -rf "$rascunho"' EXIT
falhas=()
achados=()
for l in "${linhas[@]}"; do
  [[ -n $l ]] || continue
  read -r nome corpus <<<"$l"
  read -r -a pastas <<<"${corpus:-}"
  bin=$(find "$BUILD" -type f -name "$nome" -perm -u+x | head -1)
  [[ -n $bin ]] || { falhas+=("$nome (não construído)"); continue; }
  mkdir -p "$rascunho/$nome"
  # The seeds once each (-runs=0): the gate.
  if ((${#pastas[@]})) && ! (cd "$rascunho/$nome" && "$bin" -runs=0 -timeout=25 -rss_limit_mb=2048 \
          "${pastas[@]}" >"$rascunho/$nome.sementes.log" 2>&1); then
    falhas+=("$nome")
    tail -40 "$rascunho/$nome.sementes.log"
  fi
  # Then mutation for a few seconds; -max_len follows the largest seed, so
  # the deep documents get through.
  if ! (cd "$rascunho/$nome" && "$bin" -max_total_time="$SEGUNDOS" -timeout=25 -rss_limit_mb=2048 \
          -print_final_stats=0 "$rascunho/$nome" "${pastas[@]}" >"$rascunho/$nome.log" 2>&1); then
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
