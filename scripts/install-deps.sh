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
  xmlsec1 zbar-tools fonts-dejavu-core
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
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password ${PDV_FB_SYSDBA_PASSWORD:-masterkey}" \
      | $SUDO debconf-set-selections
  fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
