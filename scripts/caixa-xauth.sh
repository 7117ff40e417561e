#!/bin/sh
# The X server of the till's display takes only the clients that hold its
# cookie: this makes a fresh one at every start of the display, in an
# authority file that only the till's account reads. The kiosk unit runs it
# before the server (ExecStartPre) and hands the same file to the server
# (-auth) and to the checkout (XAUTHORITY).
#   caixa-xauth.sh FILE DISPLAY        e.g. /var/lib/pdv/.Xauthority :7
set -eu
[ $# -eq 2 ] || { echo "uso: $0 ARQUIVO DISPLAY" >&2; exit 2; }
arquivo=$1
tela=$2
umask 077
# The cookie of an earlier start goes with its file; a link in its place is
# removed, not followed.
rm -f -- "$arquivo" "$arquivo-c" "$arquivo-l"
: >"$arquivo"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
[ ${#cookie} -eq 32 ] || { echo "$0: não foi possível sortear o cookie" >&2; exit 1; }
xauth -q -f "$arquivo" add "$tela" . "$cookie"
