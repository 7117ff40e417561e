#!/usr/bin/env bash
# Installs what the checkout needs from Debian packages; skips what is there.
#
# PDV_WITH_SERVER=1 adds the Firebird server. A server this script installs
# gets the installation's own administrator (SYSDBA) password. A server that
# was there before keeps its password, unless SYSDBA answers to one of the
# well-known passwords: then it gets a new one, and the console says so.
# Either way Debian's /etc/firebird/3.0/SYSDBA.password is kept true.
# PDV_FB_SO_PACOTE=1 (the test run, which uses a private server of its own)
# installs the package and never looks at the machine's server.
# PDV_RAIZ is the root the server's files are taken under (a test's own
# folder; default /).
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  # the linker the build picks when installed (cmake/Pdv.cmake)
  lld
  qt6-base-dev libqt6sql6-ibase
  # the close request to another program's window on the X11 desktop
  libxcb1-dev
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  libxml2-dev libxml2-utils libssl-dev openssl libcurl4-openssl-dev zlib1g-dev
  nlohmann-json3-dev libqrencode-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev
  # the fuzz run of scripts/fuzz.sh (libFuzzer ships with clang's run time)
  clang libclang-rt-14-dev
  xmlsec1 libxmlsec1-dev zbar-tools poppler-utils fonts-dejavu-core
  # the peer of the page DANFE benchmark
  libcairo2-dev
  # the kiosk display's test: an X server with an authority file, and a client
  xvfb xauth x11-utils
  # run time: the roots that verify the tax authority's, the PSPs' and the
  # mail servers' certificates
  ca-certificates
)
if [[ "${PDV_WITH_SERVER:-0}" == 1 ]]; then
  PACKAGES+=(firebird3.0-server)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RAIZ=${PDV_RAIZ:-}
SUDO=""
[[ $(id -u) -ne 0 && -z $RAIZ ]] && SUDO=sudo
SENHA_PDV=$RAIZ/etc/pdv/sysdba-senha
SENHA_DEBIAN=$RAIZ/etc/firebird/3.0/SYSDBA.password

# The well-known passwords, one list with the program's (src/core/SenhasConhecidas.inc).
conhecida() {
  local s=${1,,} c
  [[ -z $s || $s == sysdba ]] && return 0
  while IFS= read -r c; do
    [[ $s == "$c" ]] && return 0
  done < <(grep -o '^"[^"]*"' "$ROOT/src/core/SenhasConhecidas.inc" | tr -d '"')
  return 1
}

# The server's administrator password is this installation's own: taken from
# PDV_FB_SYSDBA_PASSWORD or made up here, and kept root-only in
# /etc/pdv/sysdba-senha; it is never printed (these lines end up in logs).
# Firebird's well-known default would open every database to anyone who
# reaches port 3050.
nova_senha_sysdba() {
  local senha=${PDV_FB_SYSDBA_PASSWORD:-}
  [[ -n $senha ]] || senha=$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 24 || true)
  if conhecida "$senha"; then
    echo "PDV_FB_SYSDBA_PASSWORD é uma senha conhecida; escolha outra." >&2
    exit 1
  fi
  $SUDO install -d -m 0700 "$(dirname "$SENHA_PDV")"
  (umask 077; printf '%s\n' "$senha" | $SUDO tee "$SENHA_PDV" >/dev/null)
  $SUDO chmod 0600 "$SENHA_PDV"
  printf '%s' "$senha"
}

# Debian's record of the server's password (read by its scripts and by
# dpkg-reconfigure): its ISC_PASSWORD line gets the password given on stdin,
# the other lines stay; root only.
senha_debian() {
  local senha q="'" texto
  IFS= read -r senha
  if $SUDO test -f "$SENHA_DEBIAN"; then
    texto=$($SUDO grep -v '^[[:space:]]*ISC_PASSWORD=' "$SENHA_DEBIAN" || true)
  else
    texto=ISC_USER=sysdba
    $SUDO install -d "$(dirname "$SENHA_DEBIAN")"
  fi
  # Single quotes: the file is read by the shell. Written in place, so its
  # owner and mode stay (a new one is root's only).
  (umask 077; printf '%s\nISC_PASSWORD=%s\n' "$texto" "$q${senha//$q/$q\\$q$q}$q" | $SUDO tee "$SENHA_DEBIAN" >/dev/null)
}

instalou_servidor=0
if ((${#missing[@]})); then
  echo "Instalando: ${missing[*]}"
  if [[ " ${missing[*]} " == *" firebird3.0-server "* ]]; then
    instalou_servidor=1
    senha=$(nova_senha_sysdba)
    printf 'firebird3.0-server shared/firebird/sysdba_password/first_install password %s\n' "$senha" \
      | $SUDO debconf-set-selections
    echo "Senha do administrador (SYSDBA) do servidor Firebird guardada em /etc/pdv/sysdba-senha (só o root a lê)."
  fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The server this run installed: Debian's record holds the password it was
# given.
if ((instalou_servidor)); then
  $SUDO cat "$SENHA_PDV" | senha_debian
fi

# A server that was there before is the shop's (another program may use it):
# its password is changed only when SYSDBA answers to a well-known one,
# through the server itself. A server that is not running is left as it is.
SEC=$RAIZ/var/lib/firebird/3.0/system/security3.fdb
if [[ "${PDV_WITH_SERVER:-0}" == 1 && "${PDV_FB_SO_PACOTE:-0}" != 1 ]] && ((!instalou_servidor)) \
   && $SUDO test -f "$SEC" && ! $SUDO test -s "$SENHA_PDV"; then
  porta=$($SUDO sed -n 's/^[[:space:]]*RemoteServicePort[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' \
            "$RAIZ/etc/firebird/3.0/firebird.conf" 2>/dev/null | tail -n 1)
  servidor=localhost/${porta:-3050}
  aberta=""
  while IFS= read -r c; do
    if fbsvcmgr "$servidor:service_mgr" -user SYSDBA -password "$c" info_server_version >/dev/null 2>&1; then
      aberta=$c
      break
    fi
  done < <(grep -o '^"[^"]*"' "$ROOT/src/core/SenhasConhecidas.inc" | tr -d '"')
  if [[ -z $aberta ]]; then
    echo "O servidor Firebird instalado antes mantém a senha do administrador (SYSDBA); pdv-banco a lê de" \
         "PDV_BANCO_SENHA_ADMIN ou de $SENHA_DEBIAN."
  else
    senha=$(nova_senha_sysdba)
    # The server takes the statement on a database of its own, made for it
    # in its data folder and dropped at once (the security database refuses
    # remote connections); the new password goes on stdin, never on a
    # command line.
    rascunho=$RAIZ/var/lib/firebird/3.0/data/pdv-senha-$$-$RANDOM.fdb
    if printf "create database '%s' user SYSDBA password '%s';\nalter user SYSDBA password '%s' using plugin Srp;\ncommit;\ndrop database;\n" \
         "$servidor:$rascunho" "$aberta" "$senha" | isql-fb -q -bail >/dev/null 2>&1; then
      printf '%s\n' "$senha" | senha_debian
      echo "O administrador (SYSDBA) do servidor Firebird aceitava uma senha conhecida: ganhou uma nova, guardada em" \
           "$SENHA_PDV e $SENHA_DEBIAN (só o root as lê)."
    else
      $SUDO rm -f "$SENHA_PDV" "$rascunho"
      echo "Aviso: o administrador (SYSDBA) do servidor Firebird aceita uma senha conhecida e não foi possível trocá-la;" \
           "troque-a (dpkg-reconfigure firebird3.0-server) antes de usar o servidor." >&2
    fi
  fi
fi
