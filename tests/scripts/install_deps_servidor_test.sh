#!/usr/bin/env bash
# scripts/install-deps.sh with PDV_WITH_SERVER=1 and a Firebird server that
# was there before: its administrator's password stays, unless it is a
# well-known one, which is replaced and written to Debian's record of it; a
# server the script installs has its password in that record too; the test
# run's form (PDV_FB_SO_PACOTE=1) leaves the server alone. The "machine" is a
# folder of this test (PDV_RAIZ) with packages that answer from stand-ins,
# and its server a private one on a random port of 127.0.0.1.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
[[ -x /usr/sbin/firebird ]] || { echo "sem servidor Firebird instalado"; exit 77; }

falhas=0
falha() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }

source "$ROOT/tests/scripts/porta_livre.sh"
dir=$(mktemp -d /tmp/pdv-install-teste.XXXXXX)
chmod 711 "$dir"  # the server (user firebird) follows the link to its data folder
srv=$(mktemp -d /tmp/pdv-install-servidor.XXXXXX)
raiz=$dir/raiz
source "$ROOT/scripts/firebird-server.sh"
trap 'stop_firebird_server; rm -rf "$dir" "$srv"' EXIT
start_firebird_server "$srv" "$porta" || { echo "servidor privado não iniciou"; exit 1; }
boa=$PDV_TEST_FB_PASSWORD

# Every package installed but the server when SEM_SERVIDOR=1; apt-get and
# debconf only note that they ran.
mkdir -p "$dir/bin"
cat >"$dir/bin/dpkg-query" <<'FIM'
#!/usr/bin/env bash
[[ ${SEM_SERVIDOR:-0} == 1 && ${!#} == firebird3.0-server ]] && exit 1
printf 'install ok installed'
FIM
printf '#!/usr/bin/env bash\necho "$*" >>"%s/apt.log"\n' "$dir" >"$dir/bin/apt-get"
printf '#!/usr/bin/env bash\ncat >/dev/null\n' >"$dir/bin/debconf-set-selections"
chmod +x "$dir/bin"/*

maquina() {  # $1: the server's password in Debian's record
  rm -rf "$raiz"
  mkdir -p "$raiz/etc/firebird/3.0" "$raiz/var/lib/firebird/3.0/system"
  printf '# comentário do pacote\nRemoteServicePort = %s\n' "$porta" >"$raiz/etc/firebird/3.0/firebird.conf"
  printf '# Password for firebird SYSDBA user\nISC_USER=sysdba\nISC_PASSWORD="%s"\n' "$1" >"$raiz/etc/firebird/3.0/SYSDBA.password"
  : >"$raiz/var/lib/firebird/3.0/system/security3.fdb"
  # The server's data folder is the private server's (which opens no other).
  ln -s "$PDV_TEST_FB_SERVER_DIR" "$raiz/var/lib/firebird/3.0/data"
  cp "$raiz/etc/firebird/3.0/SYSDBA.password" "$dir/debian.antes"
}
instala() {  # runs the script on the test's machine; its output in $dir/saida.log
  env PATH="$dir/bin:$PATH" PDV_RAIZ="$raiz" PDV_WITH_SERVER=1 "$@" bash "$ROOT/scripts/install-deps.sh" \
    >"$dir/saida.log" 2>&1 || falha "install-deps.sh: $(cat "$dir/saida.log")"
}
aceita() { fbsvcmgr "127.0.0.1/$porta:service_mgr" -user SYSDBA -password "$1" info_server_version >/dev/null 2>&1; }
troca() { fbsvcmgr "127.0.0.1/$porta:service_mgr" -user SYSDBA -password "$1" action_modify_user sec_username SYSDBA sec_password "$2"; }
gravada() { sed -n "s/^ISC_PASSWORD='\(.*\)'$/\1/p" "$raiz/etc/firebird/3.0/SYSDBA.password"; }

# The shop's own password: kept, and its files as they were.
for forma in "" PDV_FB_SO_PACOTE=1; do
  maquina "$boa"
  instala $forma
  aceita "$boa" || falha "[$forma] a senha própria do servidor foi trocada"
  cmp -s "$raiz/etc/firebird/3.0/SYSDBA.password" "$dir/debian.antes" || falha "[$forma] SYSDBA.password mudou"
  [[ -e $raiz/etc/pdv/sysdba-senha ]] && falha "[$forma] /etc/pdv/sysdba-senha gravado"
done

# The test run's form leaves even a well-known password to the server's owner.
troca "$boa" masterkey || falha "não trocou a senha para masterkey"
maquina masterkey
instala PDV_FB_SO_PACOTE=1
aceita masterkey || falha "a forma do teste trocou a senha do servidor da máquina"
cmp -s "$raiz/etc/firebird/3.0/SYSDBA.password" "$dir/debian.antes" || falha "a forma do teste mudou SYSDBA.password"

# A well-known password: replaced, said on the console, both records true.
instala
nova=$(cat "$raiz/etc/pdv/sysdba-senha" 2>/dev/null)
if [[ -z $nova ]]; then
  falha "nenhuma senha nova gravada: $(cat "$dir/saida.log")"
else
  aceita masterkey && falha "masterkey continua aceita"
  aceita "$nova" || falha "a senha nova não entra"
  [[ $(gravada) == "$nova" ]] || falha "SYSDBA.password não tem a senha nova: $(cat "$raiz/etc/firebird/3.0/SYSDBA.password")"
  grep -q '^# Password for firebird SYSDBA user$' "$raiz/etc/firebird/3.0/SYSDBA.password" || falha "SYSDBA.password perdeu linhas"
  [[ $(stat -c %a "$raiz/etc/firebird/3.0/SYSDBA.password") == 600 || $(stat -c %a "$raiz/etc/firebird/3.0/SYSDBA.password") == $(stat -c %a "$dir/debian.antes") ]] \
    || falha "modo de SYSDBA.password"
  grep -q "senha conhecida" "$dir/saida.log" || falha "a troca não foi avisada: $(cat "$dir/saida.log")"
  grep -qF -- "$nova" "$dir/saida.log" && falha "a senha nova apareceu na saída"
  [[ -z $(ls "$PDV_TEST_FB_SERVER_DIR") ]] || falha "banco de rascunho deixado: $(ls "$PDV_TEST_FB_SERVER_DIR")"
  troca "$nova" "$boa" || falha "não voltou a senha do servidor"
fi

# A server the script installs: Debian's record holds the password it chose.
maquina ""
rm -f "$dir/apt.log"
instala SEM_SERVIDOR=1 PDV_FB_SYSDBA_PASSWORD=SenhaDaInstalacao2026x
grep -q 'firebird3.0-server' "$dir/apt.log" 2>/dev/null || falha "o pacote do servidor não foi instalado"
[[ $(gravada) == SenhaDaInstalacao2026x ]] || falha "SYSDBA.password do servidor instalado: $(gravada)"
aceita "$boa" || falha "a senha do servidor mudou na instalação"

grep -q 'PDV_FB_SO_PACOTE=1' "$ROOT/scripts/test.sh" || falha "scripts/test.sh olha o servidor da máquina"

((falhas == 0)) && echo "ok"
exit $((falhas > 0))
