#!/usr/bin/env bash
# Runs a command beside another Firebird engine that holds the machine's
# security database, as a Firebird server on the system configuration does
# once someone has logged into it:
#
#   scripts/motor-vizinho.sh COMMAND [ARG...]
#
# The program's embedded engine must not need that file. Nothing of the
# machine changes: the command runs in a mount namespace of its own (root
# only), where a copy of /var/lib/firebird/3.0/system and a private lock
# folder are mounted over the real ones; the server listens on a free port
# of 127.0.0.1 and is stopped by its pid afterwards. Without root, without
# the server, or where no private mount namespace can be made (a chroot),
# the command runs alone, with a warning.
set -euo pipefail
SISTEMA=/var/lib/firebird/3.0/system

if [[ ${PDV_MOTOR_VIZINHO_DENTRO:-0} != 1 ]]; then
  if [[ $(id -u) -ne 0 || ! -x /usr/sbin/firebird || ! -f $SISTEMA/security3.fdb ]] || ! command -v unshare >/dev/null; then
    echo "Aviso: sem root, unshare ou servidor Firebird; o comando roda sem o motor vizinho." >&2
    exec "$@"
  fi
  # A root that is no mount point of its own (a chroot) takes no private
  # mount namespace; mounting there could reach the machine's own.
  if ! unshare -m --propagation private true 2>/dev/null; then
    echo "Aviso: sem namespace de montagem privado aqui; o comando roda sem o motor vizinho." >&2
    exec "$@"
  fi
  PDV_MOTOR_VIZINHO_DENTRO=1 exec unshare -m --propagation private "$0" "$@"
fi

# Inside the namespace.
D=$(mktemp -d /tmp/pdv-vizinho.XXXXXX)
SP=""
limpar() {
  if [[ -n $SP ]]; then
    kill -TERM "$SP" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$SP" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$SP" 2>/dev/null || true
    wait "$SP" 2>/dev/null || true
  fi
  umount /tmp/firebird 2>/dev/null || true
  umount "$SISTEMA" 2>/dev/null || true
  rm -rf "$D"
}
trap limpar EXIT
cp -a "$SISTEMA" "$D/system"
mkdir -p "$D/lock" /tmp/firebird
chown firebird:firebird "$D/lock"
chmod 770 "$D/lock"
mount --bind "$D/system" "$SISTEMA"
mount --bind "$D/lock" /tmp/firebird

porta=""
for p in $(seq 13050 13250); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then porta=$p; break; fi
done
[[ -n $porta ]] || { echo "Nenhuma porta livre para o servidor vizinho" >&2; exit 1; }
# The system's configuration (firebird.conf, security database, lock
# folder), on another port.
setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird -p "$porta" >"$D/servidor.log" 2>&1 &
SP=$!
segura() { ls -l "/proc/$SP/fd" 2>/dev/null | grep -q "$SISTEMA/security3.fdb"; }
for _ in $(seq 1 100); do
  # A login (refused: its password is not ours to know) makes the server
  # open its security database and keep it.
  echo "quit;" | isql-fb -q -user SYSDBA -password "$(openssl rand -hex 8)" "localhost/$porta:employee" >/dev/null 2>&1 || true
  segura && break
  kill -0 "$SP" 2>/dev/null || break
  sleep 0.1
done
if ! segura; then
  echo "O servidor vizinho não abriu $SISTEMA/security3.fdb (veja $D/servidor.log)" >&2
  cat "$D/servidor.log" >&2 || true
  exit 1
fi
echo "Servidor Firebird vizinho na porta $porta segura $SISTEMA/security3.fdb (pid $SP)"
# Logged into again now and then, so that it keeps the file the whole run.
( while kill -0 "$SP" 2>/dev/null; do
    sleep 5
    echo "quit;" | isql-fb -q -user SYSDBA -password "$(openssl rand -hex 8)" "localhost/$porta:employee" >/dev/null 2>&1
  done ) &
MANTEM=$!
set +e
"$@"
rc=$?
set -e
kill "$MANTEM" 2>/dev/null || true
wait "$MANTEM" 2>/dev/null || true
exit $rc
