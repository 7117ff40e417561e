#!/usr/bin/env bash
# The test run's Firebird server is a private instance: it must answer on
# 127.0.0.1 with the run's own password, keep its files in a 0700 folder and
# leave the machine's server (its configuration, its folder and its security
# database) exactly as they were.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# Skipped without a server, except where the run requires one (CI).
[[ -x /usr/sbin/firebird ]] || { echo "sem servidor Firebird instalado"; [[ -n ${CI:-}${PDV_TEST_EXIGE_SERVIDOR:-} ]] && exit 1; exit 77; }

falhas=0
falha() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }

SYS=/var/lib/firebird/3.0
SEC=$SYS/system/security3.fdb
retrato() {  # owner and mode of the machine's files
  local f
  for f in "$SYS" "$SYS/system" "$SEC" /etc/firebird/3.0/firebird.conf /tmp/firebird; do
    if [[ -e $f ]]; then stat -c '%n %U:%G %a' "$f"; else echo "$f ausente"; fi
  done
}
conteudo() {  # the security database's digest, or "aberto" while a server holds it
  [[ -f $SEC ]] || { echo ausente; return; }
  local pid
  for pid in $(pgrep -x firebird); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "-> $SEC" && { echo aberto; return; }
  done
  sha256sum "$SEC" | cut -d' ' -f1
}
antes=$(retrato)
conteudo_antes=$(conteudo)

source "$ROOT/tests/scripts/porta_livre.sh"
dir=$(mktemp -d /tmp/pdv-fbserver-teste.XXXXXX)

source "$ROOT/scripts/firebird-server.sh"
echo "servidor privado em 127.0.0.1:$porta, pasta $dir"
if ! start_firebird_server "$dir" "$porta"; then
  falha "servidor privado não iniciou"
else
  [[ $PDV_TEST_FB_SERVER == "127.0.0.1/$porta" ]] || falha "PDV_TEST_FB_SERVER=$PDV_TEST_FB_SERVER"
  [[ $(stat -c '%a' "$dir") == 700 ]] || falha "pasta do servidor com modo $(stat -c '%a' "$dir")"
  if [[ $(id -u) -eq 0 ]] && id firebird >/dev/null 2>&1; then
    [[ $(stat -c '%U' "$dir") == firebird ]] || falha "pasta do servidor de $(stat -c '%U' "$dir")"
  fi
  [[ $PDV_TEST_FB_PASSWORD != masterkey && ${#PDV_TEST_FB_PASSWORD} -ge 16 ]] || falha "senha fraca: $PDV_TEST_FB_PASSWORD"
  fbsvcmgr "127.0.0.1/$porta:service_mgr" -user SYSDBA -password "$PDV_TEST_FB_PASSWORD" info_server_version >/dev/null 2>&1 \
    || falha "login com a senha da execução recusado"
  if fbsvcmgr "127.0.0.1/$porta:service_mgr" -user SYSDBA -password masterkey info_server_version >/dev/null 2>&1; then
    falha "login com masterkey aceito"
  fi
  # Bound to 127.0.0.1 (0100007F in the kernel's table), not to ::1 or all addresses.
  hex=$(printf '%04X' "$porta")
  grep -q " 0100007F:$hex 00000000:0000 0A " /proc/net/tcp || falha "não escuta em 127.0.0.1:$porta"
  grep -q ":$hex 00000000000000000000000000000000:0000 0A " /proc/net/tcp6 2>/dev/null && falha "escuta também em IPv6"
  grep -q " 00000000:$hex 00000000:0000 0A " /proc/net/tcp && falha "escuta em todos os endereços"
  pid=$FB_SERVER_PID
  stop_firebird_server
  kill -0 "$pid" 2>/dev/null && falha "servidor $pid não terminou"
fi
depois=$(retrato)
conteudo_depois=$(conteudo)
[[ $antes == "$depois" ]] || falha "dono ou modo dos arquivos do servidor da máquina mudaram:"$'\n'"$antes"$'\n---\n'"$depois"
# A server of the machine that runs rewrites its security database's header
# at each login: the content is compared only when none held it.
if [[ $conteudo_antes != aberto && $conteudo_depois != aberto && $conteudo_antes != "$conteudo_depois" ]]; then
  falha "a base de segurança do servidor da máquina mudou"
fi
rm -rf "$dir"
((falhas == 0)) && echo "ok"
exit $((falhas > 0))
