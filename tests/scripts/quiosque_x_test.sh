#!/usr/bin/env bash
# The kiosk's display, as the README's unit starts it, takes the till's
# account only: the X server gets the authority file that caixa-xauth.sh
# fills with a fresh cookie at each start, the checkout gets the same file,
# and another account's client is refused. Xvfb stands in for Xorg (the
# unit's server options but the console's), inside a mount and network
# namespace of its own: its sockets and lock files stay out of the
# machine's /tmp.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
falta() {  # a tool the test needs; the CI run has them all
  if [[ -n ${CI:-} ]]; then echo "FALHOU: $*"; exit 1; fi
  echo "$*"; exit 77
}
[[ $(id -u) -eq 0 ]] || { echo "sem root: nenhuma outra conta para o teste"; exit 77; }
for p in Xvfb xauth xdpyinfo unshare runuser; do
  command -v "$p" >/dev/null || falta "sem $p (pacotes xvfb, xauth, x11-utils)"
done
if [[ ${1:-} != --isolado ]]; then
  unshare --mount --net --propagation private true 2>/dev/null || { echo "sem namespace próprio (chroot?)"; exit 77; }
  exec unshare --mount --net --propagation private bash "$0" --isolado
fi
mount -t tmpfs -o mode=1777 tmpfs /tmp || { echo "FALHOU: /tmp próprio"; exit 1; }

falhas=0
falha() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }

# The README's unit.
unidade=$(sed -n "/^cat > \/etc\/systemd\/system\/pdv-caixa.service <<'FIM'\$/,/^FIM\$/p" "$ROOT/README.md")
linha() { sed -n "s/^$1=//p" <<<"$unidade" | head -n 1; }
autoridade=""
for l in $(sed -n 's/^Environment=//p' <<<"$unidade"); do
  [[ $l == XAUTHORITY=* ]] && autoridade=${l#XAUTHORITY=}
done
read -r -a pre <<<"$(linha ExecStartPre)"
read -r -a inicio <<<"$(linha ExecStart)"
[[ -n $autoridade ]] || { echo "FALHOU: a unidade não dá XAUTHORITY ao caixa"; exit 1; }
[[ ${pre[0]:-} == */caixa-xauth ]] || { echo "FALHOU: a unidade não faz o cookie (ExecStartPre=${pre[*]:-})"; exit 1; }
[[ ${pre[1]:-} == "$autoridade" ]] || falha "o cookie vai para ${pre[1]:-}, o caixa lê $autoridade"
# The server's part of xinit's line: the display and its options, less the
# console's (vtN, -keeptty).
servidor=() tela="" depois=0
for a in "${inicio[@]}"; do
  if ((depois)); then
    if [[ -z $tela ]]; then tela=$a; continue; fi
    [[ $a == vt[0-9]* || $a == -keeptty ]] && continue
    servidor+=("$a")
  fi
  [[ $a == -- ]] && depois=1
done
[[ -n $tela && ${pre[2]:-} == "$tela" ]] || falha "cookie para ${pre[2]:-} e servidor em ${tela:-nenhum display}"

# The account's home, here a folder of the test's.
casa=$(mktemp -d /tmp/pdv-casa.XXXXXX)
chmod 0700 "$casa"
arquivo=$casa/${autoridade##*/}
servidor=("${servidor[@]//"$autoridade"/"$arquivo"}")
numero=${tela#:}
xvfb=""
iniciar() {  # the unit's start: a fresh cookie, then the server
  sh "$ROOT/scripts/caixa-xauth.sh" "$arquivo" "$tela" || { falha "caixa-xauth.sh"; return 1; }
  Xvfb "$tela" "${servidor[@]}" >"$casa/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do
    [[ -S /tmp/.X11-unix/X$numero ]] && return 0
    sleep 0.1
  done
  falha "Xvfb não iniciou: $(cat "$casa/xvfb.log")"
  return 1
}
parar() { [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; xvfb=""; }
trap parar EXIT
conecta() {  # conecta CONTA XAUTHORITY: the account's xdpyinfo opens the display
  local conta=$1 xa=$2
  if [[ $conta == dono ]]; then
    env -i PATH="$PATH" XAUTHORITY="$xa" xdpyinfo -display "$tela" >/dev/null 2>&1
  else
    runuser -u "$conta" -- env -i PATH="$PATH" HOME=/nonexistent ${xa:+XAUTHORITY="$xa"} \
      xdpyinfo -display "$tela" >/dev/null 2>&1
  fi
}

iniciar || exit 1
[[ $(stat -c '%a' "$arquivo") == 600 ]] || falha "arquivo de autoridade com modo $(stat -c '%a' "$arquivo")"
# who, with which authority file, connects
while read -r conta xa espera; do
  [[ $xa == - ]] && xa=""
  xa=${xa//@/$arquivo}
  if conecta "$conta" "$xa"; then obtido=sim; else obtido=nao; fi
  [[ $obtido == "$espera" ]] || falha "$conta com XAUTHORITY=${xa:-nenhum}: conecta=$obtido, esperado $espera"
done <<'CASOS'
dono @ sim
nobody - nao
nobody @ nao
dono - nao
CASOS

# A new start makes a new cookie: the old one opens nothing.
cp "$arquivo" "$casa/antigo"
parar
iniciar || exit 1
conecta dono "$arquivo" || falha "o dono não conecta depois de reiniciar"
conecta dono "$casa/antigo" && falha "o cookie da partida anterior ainda abre a tela"

if ((falhas)); then echo "$falhas falha(s)"; exit 1; fi
echo ok
