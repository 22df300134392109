#!/usr/bin/env bash
# with_servers.sh COMMAND [ARGS...]: runs a network test program beside servers of its own on
# loopback addresses: nginx with its echo module, dnsmasq, microsocks without and with a
# password, danted, the scripted SOCKS5 peers and the scripted DNS servers. Their addresses
# reach the program in VQ_* variables; each server is stopped by its pid when the program
# ends, whatever its result.
set -u
here=$(cd "$(dirname "$0")" && pwd)

# Listing the cases needs no servers.
for arg in "$@"; do
  case "$arg" in --gtest_list_tests) exec "$@" ;; esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vq-net.XXXXXX") || exit 3
pids=()
stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap stop_servers EXIT

# Ports that were free a moment ago; a server that then fails to listen is tried anew.
free_ports() {
  /usr/bin/python3 - "$1" <<'PY'
import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))
PY
}

# wait_for_port PORT [PID]: true once something listens there (at most about 20 s: a machine running
# the whole suite starts servers slowly).
wait_for_port() {
  for _ in $(seq 200); do
    # A server that has already ended (its port was taken) will not listen.
    [ -z "${2:-}" ] || kill -0 "$2" 2>/dev/null || return 1
    /usr/bin/python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', int(sys.argv[1])), 1).close()" "$1" \
      2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Another run's server may hold a port that was free a moment ago: ours then ends at once.
still_running() {
  sleep 0.2
  kill -0 "$1" 2>/dev/null
}

start_nginx() {
  mkdir -p "$work/nginx"
  # The TLS port, with a certificate of its own, for clients that must speak TLS there.
  https=$(free_ports 1)
  /usr/bin/python3 "$here/make_test_certificate.py" "$work/nginx" || return 1
  cat >"$work/nginx/nginx.conf" <<CONF
load_module /usr/lib/nginx/modules/ngx_http_echo_module.so;
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  log_format probe '\$remote_addr \$request_length "\$request" "\$http_x_probe"';
  # The HTTP client's exchanges: connection serial, peer, exact request size and the headers it wrote.
  log_format exchange '\$connection \$remote_addr \$request_length "\$request" "\$http_host" '
                      '"\$http_user_agent" "\$http_accept_encoding" "\$http_x_probe"';
  # Each notification request whole: method, URI, host, agent, content type and length, body.
  log_format notify escape=json '\$request_method \$request_uri "\$http_host" "\$http_user_agent" '
                                '"\$content_type" "\$content_length" "\$request_body"';
  server {
    listen 127.0.0.1:$1;
    listen 127.0.0.2:$1;
    access_log $work/nginx/access.log probe;
    default_type text/plain;
    location = /fill { echo_duplicate 1000 "0123456789"; }
    location = /pieces { echo "first"; echo_flush; echo_sleep 2; echo "second"; }
    location = /slow { echo "part"; echo_flush; echo_sleep 10; echo "rest"; }
    location = /log { alias $work/nginx/access.log; }
    access_log $work/nginx/exchange.log exchange;
    location = /exchange-log { alias $work/nginx/exchange.log; }
    location /notify/ {
      access_log $work/nginx/notify.log notify;
      client_body_buffer_size 64k;
      echo_read_request_body;
      echo -n "ok";
    }
    location = /notify-log { alias $work/nginx/notify.log; }
    location = /length { return 200 "0123456789"; }
    location = /chunked { echo -n "first,"; echo_flush; echo_sleep 0.3; echo -n "second"; }
    location = /until-close { chunked_transfer_encoding off; echo -n "all of it,"; echo_flush; echo_sleep 0.3; echo -n "till the end"; }
    location = /big-then-pause { echo_duplicate 1000 "0123456789"; echo_flush; echo_sleep 3; echo "end"; }
    location = /latin1 { return 200 "caf$(printf '\351')"; }
    location = /utf8 { charset utf-8; return 200 "caf$(printf '\303\251')"; }
    location = /no-content { return 204; }
    location = /fails { return 500; }
    location = /method { echo_read_request_body; echo -n "\$request_method \$request_body"; }
    location = /moved { absolute_redirect off; return 301 /length; }
    location = /moved-for-good { absolute_redirect off; return 308 /method; }
    location = /see-other { absolute_redirect off; return 303 /method; }
    location = /temporary { absolute_redirect off; return 307 /method; }
    location = /found { return 302 http://127.0.0.1:$1/length; }
    location = /loop { absolute_redirect off; return 302 /loop; }
    location = /a/b.html { return 302 next.html; }
    location = /a/ { return 302 next.html; }
    location = /a/next.html { return 200 "next in a"; }
    location / { return 200 "tunnelled\n"; }
  }
  server {
    listen 127.0.0.1:$https ssl;
    ssl_certificate $work/nginx/cert.pem;
    ssl_certificate_key $work/nginx/key.pem;
    access_log $work/nginx/exchange.log exchange;
    location / { return 200 "secure"; }
  }
}
CONF
  nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" >"$work/nginx/out.log" 2>&1 &
  pids+=($!)
  wait_for_port "$1" "$!" && still_running "$!"
}

start_danted() {
  cat >"$work/danted.conf" <<CONF
logoutput: $work/danted.log
internal: 127.0.0.1 port = $1
external: 127.0.0.1
clientmethod: none
socksmethod: none
user.privileged: root
user.unprivileged: nobody
client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }
socks block { from: 0.0.0.0/0 to: 127.0.0.5/32 }
socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }
CONF
  danted -f "$work/danted.conf" -p "$work/danted.pid" -N 1 >"$work/danted.out" 2>&1 &
  pids+=($!)
  wait_for_port "$1" "$!" && still_running "$!"
}

# On 127.0.0.1 dnsmasq holds vq.test's A, MX and TXT records (one TXT too long for a UDP
# answer) and refuses other names; on 127.0.0.4 it is the authority of zone.test, where
# a.zone.test has an A record only and other names do not exist.
start_dnsmasq() {
  local long_txt
  long_txt=$(printf '%0200d,' 1 2 3); long_txt=${long_txt%,}
  dnsmasq -k -C /dev/null --no-resolv --no-hosts --listen-address=127.0.0.1,127.0.0.4 --bind-interfaces \
          --port="$1" --host-record=vq.test,127.0.0.9 --pid-file="$work/dnsmasq.pid" \
          --mx-host=vq.test,mail.vq.test,10 --txt-record=txt.vq.test,"first part","second part" \
          --txt-record=long.vq.test,"$long_txt" --auth-server=ns.zone.test,127.0.0.4 --auth-zone=zone.test \
          --host-record=a.zone.test,127.0.0.10 \
          --log-facility="$work/dnsmasq.log" --log-queries >"$work/dnsmasq.out" 2>&1 &
  pids+=($!)
  wait_for_port "$1" "$!" && still_running "$!"
}

# start_microsocks PORT LOG [ARGS...]
start_microsocks() {
  local port=$1 log=$2; shift 2
  microsocks -i 127.0.0.1 -p "$port" "$@" >"$work/$log" 2>&1 &
  pids+=($!)
  wait_for_port "$port" "$!" && still_running "$!"
}

# Every server on a port of its own starts in one attempt; a port taken meanwhile by another
# run's server fails that attempt, and all of them start anew on other ports.
# Runs side by side choose their ports one at a time, each holding the lock until all of its
# servers listen: a port another run has chosen is then already bound, never handed out twice.
# (nginx tries a taken port for seconds before it gives up, longer than a start is watched.)
exec 8>"${TMPDIR:-/tmp}/vq-net-ports.lock"
flock 8
started=0
for _ in 1 2 3 4 5; do
  read -r http socks socks_auth dante dns <<<"$(free_ports 5)"
  if start_nginx "$http" && start_danted "$dante" && start_dnsmasq "$dns" &&
     start_microsocks "$socks" microsocks.log &&
     start_microsocks "$socks_auth" microsocks-auth.log -u vq-user -P vq-secret; then
    started=1; break
  fi
  stop_servers; work=$(mktemp -d "${TMPDIR:-/tmp}/vq-net.XXXXXX") || exit 3; pids=()
done
[ $started -eq 1 ] || { echo "with_servers: the servers did not start" >&2; exit 3; }

# The refusing port stays bound, never listening, for the whole run: a port only free a moment ago
# could be handed to another run's server, which would then accept what must be refused.
/usr/bin/python3 - "$work/closed.port" <<'PY' &
import signal, socket, sys
held = socket.socket()
held.bind(("127.0.0.1", 0))
with open(sys.argv[1] + ".tmp", "w") as out:
    out.write(str(held.getsockname()[1]))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
signal.pause()
PY
pids+=($!)
for _ in $(seq 200); do [ -f "$work/closed.port" ] && break; sleep 0.1; done
[ -f "$work/closed.port" ] || { echo "with_servers: the refusing port was not held" >&2; exit 3; }
closed=$(cat "$work/closed.port")
/usr/bin/python3 "$here/scripted_dns.py" "$work/scripted-dns.ports" &
pids+=($!)
/usr/bin/python3 "$here/scripted_socks.py" "$work/scripted.ports" &
pids+=($!)
/usr/bin/python3 "$here/scripted_http.py" "$work/scripted-http.ports" &
pids+=($!)
for _ in $(seq 200); do [ -f "$work/scripted.ports" ] && break; sleep 0.1; done
for _ in $(seq 200); do [ -f "$work/scripted-dns.ports" ] && break; sleep 0.1; done
[ -f "$work/scripted.ports" ] && [ -f "$work/scripted-dns.ports" ] ||
  { echo "with_servers: the scripted peers did not start" >&2; exit 3; }
for _ in $(seq 200); do [ -f "$work/scripted-http.ports" ] && break; sleep 0.1; done
[ -f "$work/scripted-http.ports" ] || { echo "with_servers: the scripted HTTP peers did not start" >&2; exit 3; }
flock -u 8
exec 8>&-

export VQ_HTTP_PORT=$http VQ_SOCKS_PORT=$socks VQ_SOCKS_AUTH_PORT=$socks_auth VQ_DANTE_PORT=$dante
export VQ_CLOSED_PORT=$closed VQ_DNS_PORT=$dns VQ_SOCKS_USER=vq-user VQ_SOCKS_PASSWORD=vq-secret
while IFS='=' read -r name port; do export "VQ_SCRIPTED_$name=$port"; done <"$work/scripted.ports"
while IFS='=' read -r name port; do export "VQ_SCRIPTED_DNS_$name=$port"; done <"$work/scripted-dns.ports"
while IFS='=' read -r name port; do export "VQ_HTTP_$name=$port"; done <"$work/scripted-http.ports"
export VQ_HTTPS_PORT=$https
unset http_proxy https_proxy all_proxy

"$@"
status=$?
exit $status
