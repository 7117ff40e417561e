#!/usr/bin/env bash
# Installs what the checkout needs from Debian packages; skips what is there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libqt6sql6-ibase
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  libxml2-dev libxml2-utils libssl-dev openssl libcurl4-openssl-dev zlib1g-dev
  nlohmann-json3-dev libqrencode-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev
  xmlsec1 libxmlsec1-dev zbar-tools poppler-utils fonts-dejavu-core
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
if ((${#missing[@]})); then
  echo "Instalando: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  if [[ " ${missing[*]} " == *" firebird3.0-server "* ]]; then
    # The server's administrator password is this installation's own: taken
    # from PDV_FB_SYSDBA_PASSWORD or made up here, kept root-only in
    # /etc/pdv/sysdba-senha and shown once. Firebird's well-known default
    # would open every database to anyone who reaches port 3050.
    senha=${PDV_FB_SYSDBA_PASSWORD:-}
    if [[ -z "$senha" ]]; then
      senha=$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 24 || true)
      gerada=1
    fi
    case "${senha,,}" in
      masterkey|masterke|sysdba|firebird|"")
        echo "PDV_FB_SYSDBA_PASSWORD é uma senha conhecida; escolha outra." >&2
        exit 1 ;;
    esac
    $SUDO install -d -m 0700 /etc/pdv
    (umask 077; printf '%s\n' "$senha" | $SUDO tee /etc/pdv/sysdba-senha >/dev/null)
    $SUDO chmod 0600 /etc/pdv/sysdba-senha
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $senha" \
      | $SUDO debconf-set-selections
    if [[ -n "${gerada:-}" ]]; then
      echo "Senha do administrador (SYSDBA) do servidor Firebird: $senha"
      echo "Anote-a: não será mostrada de novo (guardada só para o root em /etc/pdv/sysdba-senha)."
    fi
  fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
