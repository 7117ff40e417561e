# Sourced by test.sh: starts Debian's Firebird server on 127.0.0.1:3050 in the
# background and records its pid; stop_firebird_server ends it.
FB_SERVER_PID=""
start_firebird_server() {
  local dir=$1
  mkdir -p "$dir"
  chmod 777 "$dir"
  export PDV_TEST_FB_SERVER_DIR=$dir
  export PDV_TEST_FB_SERVER=127.0.0.1/3050
  export PDV_TEST_FB_PASSWORD=${PDV_FB_SYSDBA_PASSWORD:-masterkey}
  [[ -x /usr/sbin/firebird ]] || return 1
  if fbsvcmgr 127.0.0.1/3050:service_mgr -user SYSDBA -password "$PDV_TEST_FB_PASSWORD" info_server_version >/dev/null 2>&1; then
    return 0  # already running
  fi
  echo "create or alter user SYSDBA password '$PDV_TEST_FB_PASSWORD' using plugin Srp; commit;" \
    | isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb >/dev/null 2>&1 || true
  mkdir -p /tmp/firebird
  chown -R firebird:firebird /var/lib/firebird/3.0 /tmp/firebird "$dir" 2>/dev/null || true
  setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird >"$dir/fbserver.log" 2>&1 &
  FB_SERVER_PID=$!
  for _ in $(seq 1 100); do
    if fbsvcmgr 127.0.0.1/3050:service_mgr -user SYSDBA -password "$PDV_TEST_FB_PASSWORD" info_server_version >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}
stop_firebird_server() {
  if [[ -n "$FB_SERVER_PID" ]]; then
    kill -TERM "$FB_SERVER_PID" 2>/dev/null || true
    wait "$FB_SERVER_PID" 2>/dev/null || true
  fi
}
