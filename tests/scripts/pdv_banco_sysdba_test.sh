#!/usr/bin/env bash
# pdv-banco prepares nothing on a server whose administrator answers to a
# well-known password, and goes on once the password is the installation's
# own. Runs on a private server of its own (random port on 127.0.0.1).
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PDV_BANCO=$1
# Skipped without a server, except where the run requires one (CI).
[[ -x /usr/sbin/firebird ]] || { echo "sem servidor Firebird instalado"; [[ -n ${CI:-}${PDV_TEST_EXIGE_SERVIDOR:-} ]] && exit 1; exit 77; }

falhas=0
falha() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }

source "$ROOT/tests/scripts/porta_livre.sh"
dir=$(mktemp -d /tmp/pdv-banco-teste.XXXXXX)
saida=$(mktemp -d /tmp/pdv-banco-ini.XXXXXX)
source "$ROOT/scripts/firebird-server.sh"
trap 'stop_firebird_server; rm -rf "$dir" "$saida"' EXIT
start_firebird_server "$dir" "$porta" || { echo "servidor privado não iniciou"; exit 1; }
banco="$PDV_TEST_FB_SERVER:$PDV_TEST_FB_SERVER_DIR/loja.fdb"
boa=$PDV_TEST_FB_PASSWORD

# The installation's own password: the database, the back office's login
# and one login per terminal are made, each in a folder of its own.
PDV_BANCO_SENHA_ADMIN=$boa "$PDV_BANCO" "$banco" CAIXAS "$saida" >"$dir/ok.log" 2>&1 \
  || falha "com a senha própria: $(cat "$dir/ok.log")"
t1=$saida/CAIXAS_01/Banco.ini
[[ -f $t1 ]] || falha "Banco.ini do terminal 1 não gravado"
[[ $(stat -c %a "$t1" 2>/dev/null) == 600 ]] || falha "Banco.ini do terminal 1 não é 0600"
grep -qx 'USER=CAIXAS_01' "$t1" || falha "login do terminal 1: $(grep USER "$t1")"
# The back office's login beside it, in a folder of its own, with its role.
ret=$saida/retaguarda/Banco.ini
[[ -f $ret ]] || falha "Banco.ini da retaguarda não gravado"
[[ $(stat -c %a "$ret" 2>/dev/null) == 600 ]] || falha "Banco.ini da retaguarda não é 0600"
grep -qx 'USER=CAIXAS_RET' "$ret" || falha "login da retaguarda: $(grep USER "$ret")"
grep -qx 'PAPEL=RETAGUARDA' "$ret" || falha "Banco.ini da retaguarda sem PAPEL=RETAGUARDA"
grep -q 'PAPEL' "$t1" && falha "Banco.ini do terminal pede um papel"
[[ $(grep '^PASS=' "$ret") != $(grep '^PASS=' "$t1") ]] || falha "as duas senhas são iguais"
grep -q 'PASS=' "$dir/ok.log" && falha "a senha apareceu na saída"
# Two more terminals: logins of their own; the first keeps its password
# and its file, the back office's too.
cp "$t1" "$dir/t1.antes"; cp "$ret" "$dir/ret.antes"
PDV_BANCO_SENHA_ADMIN=$boa "$PDV_BANCO" "$banco" CAIXAS "$saida" 3 >"$dir/mais.log" 2>&1 \
  || falha "mais terminais: $(cat "$dir/mais.log")"
cmp -s "$t1" "$dir/t1.antes" || falha "o Banco.ini do terminal 1 mudou"
cmp -s "$ret" "$dir/ret.antes" || falha "o Banco.ini da retaguarda mudou"
for t in 02 03; do
  grep -qx "USER=CAIXAS_$t" "$saida/CAIXAS_$t/Banco.ini" 2>/dev/null || falha "terminal $t sem o seu login"
done
[[ $(grep -h '^PASS=' "$saida"/CAIXAS_0*/Banco.ini | sort -u | wc -l) == 3 ]] || falha "terminais com a mesma senha"
# A terminal whose file leaked: its folder emptied, the next run gives it a new password.
rm -f "$saida/CAIXAS_02/Banco.ini"
PDV_BANCO_SENHA_ADMIN=$boa "$PDV_BANCO" "$banco" CAIXAS "$saida" 3 >"$dir/renova.log" 2>&1 \
  || falha "nova senha: $(cat "$dir/renova.log")"
[[ -f $saida/CAIXAS_02/Banco.ini ]] || falha "terminal 2 sem o novo Banco.ini"
for s in "../X" "1A" "A B" "LOJA_LONGA_13"; do
  PDV_BANCO_SENHA_ADMIN=$boa "$PDV_BANCO" "$banco" "$s" "$saida" >/dev/null 2>&1 && falha "loja \"$s\" aceita"
done

senha_sysdba() {  # $1 current, $2 new
  printf "alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$2" \
    | isql-fb -q -user SYSDBA -password "$1" "$banco" >/dev/null 2>&1
}
# An older script left SYSDBA at Firebird's default: refused, whichever
# password it is given, and the database is not touched.
for conhecida in masterkey sysdba; do
  senha_sysdba "$boa" "$conhecida" || { falha "não trocou a senha do SYSDBA para $conhecida"; continue; }
  rm -rf "$saida"/*
  for dada in "$conhecida" ; do
    if PDV_BANCO_SENHA_ADMIN=$dada "$PDV_BANCO" "$banco" CAIXAS "$saida" >"$dir/recusa.log" 2>&1; then
      falha "SYSDBA com $conhecida aceito"
    fi
    grep -q "aceita uma senha conhecida" "$dir/recusa.log" || falha "mensagem: $(cat "$dir/recusa.log")"
    [[ -f $saida/CAIXAS_01/Banco.ini ]] && falha "Banco.ini gravado com SYSDBA $conhecida"
  done
  senha_sysdba "$conhecida" "$boa" || falha "não voltou a senha do SYSDBA"
done

# The password-refusal list of the installation script is the program's.
lista=$(grep -o '^"[^"]*"' "$ROOT/src/core/SenhasConhecidas.inc" | tr -d '"' | tr '\n' ' ')
for s in masterkey masterke sysdba firebird password senha 123456 12345678; do
  [[ " $lista " == *" $s "* ]] || falha "$s fora da lista"
done
grep -q 'SenhasConhecidas.inc' "$ROOT/scripts/install-deps.sh" || falha "install-deps.sh não lê a lista do programa"
grep -nE 'echo .*\$senha' "$ROOT/scripts/install-deps.sh" && falha "install-deps.sh mostra a senha"

((falhas == 0)) && echo "ok"
exit $((falhas > 0))
