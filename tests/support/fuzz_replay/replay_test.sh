#!/usr/bin/env bash
# The seed replay of the fuzz targets: a folder of good inputs passes, an
# input that aborts or throws fails the run and is the last one named.
set -u
bin=$1
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
mkdir -p "$d/boas/sub" "$d/abort" "$d/excecao"
printf 'um' >"$d/boas/a"
printf '' >"$d/boas/vazia"
printf 'dois' >"$d/boas/sub/b"
printf 'ok' >"$d/abort/1"
printf 'abort!' >"$d/abort/2"
printf 'excecao' >"$d/excecao/1"
falhou=0
verifica() { if ! eval "$2"; then echo "FALHOU: $1"; falhou=1; fi; }

saida=$("$bin" "$d/boas" 2>&1); rc=$?
verifica "entradas boas passam" '[[ $rc == 0 ]]'
verifica "três entradas, também as da subpasta" '[[ $saida == *"3 entradas executadas"* && $saida == *"/sub/b"* ]]'

saida=$("$bin" "$d/abort" 2>&1); rc=$?
verifica "abort falha" '[[ $rc != 0 ]]'
verifica "a entrada que derrubou é a última nomeada" '[[ $(grep -c "bytes)" <<<"$saida") == 2 && $(grep "bytes)" <<<"$saida" | tail -1) == *"/abort/2 (6 bytes)" ]]'

saida=$("$bin" "$d/excecao" 2>&1); rc=$?
verifica "exceção falha" '[[ $rc != 0 ]]'

saida=$("$bin" "$d/nao-existe" 2>&1); rc=$?
verifica "pasta inexistente falha" '[[ $rc != 0 && $saida == *"não encontrada"* ]]'

saida=$("$bin" 2>&1); rc=$?
verifica "sem pastas: uma linha vazia, passa" '[[ $rc == 0 && $saida == *"uma linha vazia"* ]]'

((falhou == 0)) && echo "7 passed, 0 failed"
exit $falhou
