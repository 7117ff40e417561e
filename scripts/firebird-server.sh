# Sourced by test.sh: starts a private Firebird server for the test run and
# records its pid; stop_firebird_server ends it by that pid.
#
# The instance is the run's own: its own root (firebird.conf, plugins.conf,
# databases.conf), its own security database made here with a password drawn
# for this run, its own lock folder, all in a 0700 folder. It listens on
# 127.0.0.1 and the given port only (Debian's firebird.conf binds
# "localhost", which the standard hosts file resolves to ::1 first, while the
# tests connect to 127.0.0.1). The machine's own server, its configuration and
# its security database are never read or written.
#
#   start_firebird_server DIR [PORT]     (PORT: $PDV_TEST_FB_PORT, else 3055)
FB_SERVER_PID=""
FB_LIB=/usr/lib/$(uname -m)-linux-gnu/firebird/3.0

_fb_answers() {  # true when the private server accepts our login
  fbsvcmgr "127.0.0.1/$1:service_mgr" -user SYSDBA -password "$PDV_TEST_FB_PASSWORD" info_server_version >/dev/null 2>&1
}

start_firebird_server() {
  local dir=$1 port=${2:-${PDV_TEST_FB_PORT:-3055}}
  [[ -x /usr/sbin/firebird ]] || { echo "Servidor Firebird não instalado (/usr/sbin/firebird)" >&2; return 1; }
  [[ -d $FB_LIB/plugins ]] || { echo "Bibliotecas do Firebird não encontradas em $FB_LIB" >&2; return 1; }
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "A porta $port de 127.0.0.1 já está em uso: escolha outra em PDV_TEST_FB_PORT" >&2
    return 1
  fi

  # A new or empty folder only: nothing of anyone else's is overwritten.
  if [[ -e $dir && -n $(ls -A "$dir" 2>/dev/null) ]]; then
    echo "A pasta do servidor de teste $dir não está vazia" >&2
    return 1
  fi
  mkdir -p "$dir"
  chmod 700 "$dir"
  local root=$dir/root data=$dir/dados
  mkdir -p "$root" "$data" "$dir/lock" "$dir/tmp"
  local f
  for f in firebird.msg plugins lib UDF; do
    [[ -e $FB_LIB/$f ]] && ln -s "$FB_LIB/$f" "$root/$f"
  done
  # Real copies: the character-set module looks for its configuration beside itself.
  mkdir -p "$root/intl"
  cp "$FB_LIB/intl/libfbintl.so" "$FB_LIB/intl/fbintl.conf" "$root/intl/"
  : >"$root/plugins.conf"
  : >"$root/databases.conf"
  cat >"$root/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Enabled
UdfAccess = None
ExternalFileAccess = None
DatabaseAccess = Restrict $data
TempDirectories = $dir/tmp
EOF

  # A password of this run only, never a well-known one.
  PDV_TEST_FB_PASSWORD=$(openssl rand -hex 16)
  # The security database of the instance, made by the embedded engine
  # running on the instance's own root (nothing of the machine's is opened).
  (
    export FIREBIRD=$root FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir/tmp
    printf "create database '%s' user SYSDBA;\ncommit;\ncreate or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" \
      "$dir/security3.fdb" "$PDV_TEST_FB_PASSWORD" | isql-fb -q -user SYSDBA >"$dir/security.log" 2>&1
  ) || { echo "Não foi possível criar a base de segurança do servidor de teste (veja $dir/security.log)" >&2; return 1; }

  export PDV_TEST_FB_SERVER_DIR=$data
  export PDV_TEST_FB_SERVER=127.0.0.1/$port
  export PDV_TEST_FB_PASSWORD
  local run=()
  if [[ $(id -u) -eq 0 ]] && id firebird >/dev/null 2>&1; then
    chown -R firebird:firebird "$dir"
    run=(setpriv --reuid=firebird --regid=firebird --init-groups)
  fi
  FIREBIRD=$root FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir/tmp "${run[@]}" /usr/sbin/firebird >"$dir/fbserver.log" 2>&1 &
  FB_SERVER_PID=$!
  for _ in $(seq 1 100); do
    if _fb_answers "$port"; then return 0; fi
    kill -0 "$FB_SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "O servidor Firebird de teste não respondeu em 127.0.0.1:$port (veja $dir/fbserver.log)" >&2
  stop_firebird_server
  return 1
}

stop_firebird_server() {
  if [[ -n "$FB_SERVER_PID" ]]; then
    kill -TERM "$FB_SERVER_PID" 2>/dev/null || true
    # The server can linger in its shutdown (seen on a loaded machine): a
    # bounded wait, then it is ended for good, so no test run hangs on it.
    local _
    for _ in $(seq 1 100); do
      kill -0 "$FB_SERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$FB_SERVER_PID" 2>/dev/null || true
    wait "$FB_SERVER_PID" 2>/dev/null || true
    FB_SERVER_PID=""
  fi
}
