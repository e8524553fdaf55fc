#!/usr/bin/env bash
# First install of a generated build from a loopback nginx: the launcher's download_update
# against a peer pipeline (curl --parallel --parallel-max 4, zstd -d, sha256sum -c, cp) on the
# same files, in the same run. Prints both wall times, their ratio and the launcher's peak RSS,
# then repeats with files five times larger.
#   bash bench/install/run.sh [FILES] [MIB_PER_FILE]      (defaults: 200 files of 10 MiB)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
files="${1:-200}"
mib="${2:-10}"
work="$(mktemp -d /tmp/veltrane-bench-install-XXXXXX)"
build="$repo/build-bench-install"
nginx_pid=""
cleanup() {
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target install_bench | grep -E "error|FAILED" && exit 1 || true
bench="$build/install_bench"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/cdn" "$work/nginx"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 4;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
$( [[ $(id -u) -eq 0 ]] && echo "user root;" )
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/cdn;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.05; done
cdn="http://127.0.0.1:$port"

run_case() { # FILES BYTES_PER_FILE LABEL
  local n="$1" bytes="$2" label="$3"
  rm -rf "$work/cdn"/* "$work/launcher" "$work/peer"
  mkdir -p "$work/launcher" "$work/peer"
  "$bench" generate "$work/cdn" stable 1.0.0 "$n" "$bytes" >/dev/null
  sed -i "s#CDN/#$cdn/#" "$work/cdn/peer_urls.txt"
  sync

  # The launcher: one download_update into an empty install folder.
  /usr/bin/time -v "$bench" install "$cdn" "$work/launcher/Game" stable \
    >"$work/launcher.out" 2>"$work/launcher.time"
  local launcher_s rss_kib
  launcher_s="$(awk '{print $2}' "$work/launcher.out")"
  rss_kib="$(awk -F: '/Maximum resident set size/ {gsub(/ /,"",$2); print $2}' "$work/launcher.time")"
  rm -rf "$work/launcher"
  sync

  # The peer: the same files through the standard tools.
  local start end peer_s
  start="$(date +%s.%N)"
  (
    cd "$work/peer" && mkdir -p staging install && cd staging
    curl -s --no-progress-meter --fail --parallel --parallel-max 4 --create-dirs -K "$work/cdn/peer_urls.txt"
    xargs -a "$work/cdn/peer_zst.txt" zstd -d -q --rm
    sha256sum -c --quiet "$work/cdn/peer_sha256.txt"
    cp -r . ../install/
  )
  end="$(date +%s.%N)"
  peer_s="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
  rm -rf "$work/peer"

  printf '%-28s launcher %7.2f s   peer %7.2f s   ratio %.2f   launcher peak RSS %d MiB\n' \
    "$label" "$launcher_s" "$peer_s" "$(awk -v a="$launcher_s" -v b="$peer_s" 'BEGIN { print a / b }')" \
    "$((rss_kib / 1024))"
}

mib_bytes=$((mib * 1024 * 1024))
run_case "$files" "$mib_bytes" "$files x $mib MiB"
# Files five times larger; the total is kept within the free disk space.
free_kib="$(df -k --output=avail /tmp | tail -1)"
big=$((mib_bytes * 5))
n_big="$files"
while (( n_big > 1 && n_big * big / 1024 * 5 / 2 > free_kib )); do n_big=$((n_big / 2)); done
run_case "$n_big" "$big" "$n_big x $((mib * 5)) MiB"
