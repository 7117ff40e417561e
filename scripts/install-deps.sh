#!/usr/bin/env bash
# Installs what the checkout needs from Debian packages; skips what is there.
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
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO=sudo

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
  $SUDO install -d -m 0700 /etc/pdv
  (umask 077; printf '%s\n' "$senha" | $SUDO tee /etc/pdv/sysdba-senha >/dev/null)
  $SUDO chmod 0600 /etc/pdv/sysdba-senha
  printf '%s' "$senha"
}

if ((${#missing[@]})); then
  echo "Instalando: ${missing[*]}"
  if [[ " ${missing[*]} " == *" firebird3.0-server "* ]]; then
    senha=$(nova_senha_sysdba)
    printf 'firebird3.0-server shared/firebird/sysdba_password/first_install password %s\n' "$senha" \
      | $SUDO debconf-set-selections
    echo "Senha do administrador (SYSDBA) do servidor Firebird guardada em /etc/pdv/sysdba-senha (só o root a lê)."
  fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A server installed earlier (by hand, or by an older test script that set
# SYSDBA to masterkey) is managed too: unless its password is already this
# installation's own, SYSDBA gets a new one through the security database.
SEC=/var/lib/firebird/3.0/system/security3.fdb
if [[ "${PDV_WITH_SERVER:-0}" == 1 && -f $SEC ]] && ! $SUDO test -s /etc/pdv/sysdba-senha; then
  senha=$(nova_senha_sysdba)
  if printf "create or alter user SYSDBA password '%s' using plugin Srp; commit;\n" "$senha" \
       | $SUDO isql-fb -q -user SYSDBA "$SEC" >/dev/null 2>&1; then
    echo "Nova senha do administrador (SYSDBA) do servidor Firebird guardada em /etc/pdv/sysdba-senha (só o root a lê)."
  else
    $SUDO rm -f /etc/pdv/sysdba-senha
    echo "Aviso: não foi possível trocar a senha do SYSDBA (o servidor está em uso?); pare-o e rode de novo." >&2
  fi
fi
