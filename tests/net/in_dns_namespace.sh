#!/usr/bin/env bash
# in_dns_namespace.sh COMMAND [ARGS...]: runs a test program whose system resolver asks a
# dnsmasq of its own. The program runs in a network namespace with only loopback, where
# /etc/resolv.conf names 127.0.0.1 and dnsmasq answers on 127.0.0.1:53. Every query goes to a
# log on the test prefix's C: drive, which VQ_DNS_QUERY_LOG names for the program. Sockets
# are made by the wineserver, which stays outside: the program opens none, only its
# resolver's lookups run inside. COMMAND is scripts/wine-run.sh ROOT PROGRAM [ARGS...].
set -u

for arg in "$@"; do
  case "$arg" in --gtest_list_tests) exec "$@" ;; esac
done

if [ "${VQ_DNS_NAMESPACE:-}" != inside ]; then
  VQ_DNS_NAMESPACE=inside exec unshare --net --mount --propagation private -- bash "$(readlink -f "$0")" "$@"
fi
unset VQ_DNS_NAMESPACE

ip link set lo up || exit 3
work=$(mktemp -d "${TMPDIR:-/tmp}/vq-dns.XXXXXX") || exit 3
drive="$2/prefix-${VQ_WINE_ARCH:-win64}/drive_c"
[ -d "$drive" ] || { echo "in_dns_namespace: no prefix at $drive" >&2; exit 3; }
logs=$(mktemp -d "$drive/vq-dns.XXXXXX") || exit 3
pid=
stop() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$work" "$logs"
}
trap stop EXIT

printf 'nameserver 127.0.0.1\noptions attempts:1 timeout:2\n' >"$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf || exit 3

# nodata.vq.test has a TXT record only; other names of vq.test don't exist; names outside
# it are refused. The long names have 98 and 99 characters.
long98=$(printf 'n%.0s' $(seq 48)).$(printf 'm%.0s' $(seq 41)).vq.test
long99=$(printf 'n%.0s' $(seq 49)).$(printf 'm%.0s' $(seq 41)).vq.test
dnsmasq -k -C /dev/null --no-resolv --no-hosts --listen-address=127.0.0.1 --bind-interfaces --port=53 \
        --user=root --local=/vq.test/ --host-record=found.vq.test,10.7.0.1 --txt-record=nodata.vq.test,x \
        --host-record="$long98",10.7.0.98 --host-record="$long99",10.7.0.99 \
        --log-queries --log-facility="$logs/queries.log" >"$work/dnsmasq.out" 2>&1 &
pid=$!
for _ in $(seq 50); do [ -s "$logs/queries.log" ] && break; sleep 0.1; done
[ -s "$logs/queries.log" ] || { echo "in_dns_namespace: dnsmasq did not start" >&2; cat "$work/dnsmasq.out" >&2; exit 3; }

export VQ_DNS_QUERY_LOG="C:\\${logs#"$drive"/}\\queries.log"
"$@"
