#!/usr/bin/env bash
# First installs of generated builds from a loopback nginx, through the real launcher (its
# download_update called over WebDriver through the page bridge) and through a peer pipeline of
# standard tools on the same files, in the same run:
#   a) FILES x MIB_PER_FILE, every second file zstd: launcher against curl --parallel-max 4 +
#      zstd -d + sha256sum -c + cp, and against the machine's limit for the same work (the larger
#      of decompressing and hashing every file on all cores and writing the build's bytes); the
#      launcher's peak disk space against the build's size plus its largest compressed file; its
#      peak resident memory above its idle figure; the processor seconds of the launcher's install
#      beside those of the limit's two parts (what the work costs, whatever the machine's load);
#   a5) the same total in files five times larger: the memory figure again;
#   b) SLOW_FILES x SLOW_MIB through nginx's limit_rate of RATE_MIB MiB/s per connection:
#      launcher against curl --parallel --parallel-max 4 alone.
#   bash bench/install/run.sh [FILES] [MIB_PER_FILE]          (defaults: 200 files of 10 MiB;
#                                                              MIB_PER_FILE may have a fraction)
#   environment: SLOW_FILES (8), SLOW_MIB (128), RATE_MIB (4), CASES ("a a5 b": which to run),
#   BEFORE (another launcher binary, e.g. a build of an earlier commit: in case a it installs
#   the same build alternately with this one, ROUNDS times (default 2), and both are printed)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
files="${1:-200}"
mib="${2:-10}"
slow_files="${SLOW_FILES:-8}"
slow_mib="${SLOW_MIB:-128}"
rate_mib="${RATE_MIB:-4}"
cases=" ${CASES:-a a5 b} "
before="${BEFORE:+$(realpath "$BEFORE")}"
rounds="${ROUNDS:-2}"
work="$(mktemp -d /tmp/veltrane-bench-install-XXXXXX)"
build="$repo/build-bench-install"
nginx_pid=""
cleanup() {
  if [[ -n "$nginx_pid" ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

for tool in nginx curl zstd sha256sum node Xvfb WebKitWebDriver; do
  command -v "$tool" >/dev/null || { echo "bench/install needs $tool" >&2; exit 1; }
done

cmake -S "$here/../../launcher" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESS_BUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >"$work/cmake.log" 2>&1 ||
  { tail -n 40 "$work/cmake.log" >&2; exit 1; }
cmake --build "$build" --parallel 4 --target install_bench veltrane-launcher >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; exit 1; }
bench="$build/install_bench"
launcher="$(realpath "$build/veltrane-launcher")"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port="$(free_port)"
slow_port="$(free_port)"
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
  server {
    listen 127.0.0.1:$slow_port;
    root $work/cdn;
    limit_rate ${rate_mib}m;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.05; done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mib_of() { awk -v a="$1" 'BEGIN { printf "%.1f", a / 1048576 }'; }
json() { node -e 'const r = JSON.parse(process.argv[1]); console.log(r[process.argv[2]])' "$2" "$1"; }

generate() { # FILES BYTES_PER_FILE CDN_URL
  rm -rf "$work/cdn"/* "$work/launcher" "$work/peer"
  "$bench" generate "$work/cdn" stable 1.0.0 "$1" "$2" >/dev/null
  sed -i "s#CDN/#$3/#" "$work/cdn/peer_urls.txt"
  sync
}

# The launcher: one download_update into an empty install folder; sets the globals below.
launcher_install() { # CDN_URL [BINARY]
  mkdir -p "$work/launcher"
  local out
  out="$(timeout 1900 node "$here/launcher_run.js" "${2:-$launcher}" "$1" "$work/launcher" stable)"
  launcher_s="$(json seconds "$out")"
  launcher_cpu="$(json cpu "$out")"
  launcher_wait="$(json runQueue "$out")"
  driver_cpu="$(json driverCpu "$out")"
  rss_mib="$(mib_of $(( ($(json peakKib "$out") - $(json idleKib "$out")) * 1024 )))"
  peak_disk="$(json peakDisk "$out")"
  rm -rf "$work/launcher"
  sync
}

timed() { # seconds of the command
  local start end
  start="$(date +%s.%N)"
  "$@"
  end="$(date +%s.%N)"
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

fetch_all() { # [URL_LIST]
  curl -s --no-progress-meter --fail --max-time 1800 --parallel --parallel-max 4 --create-dirs -K "${1:-$work/cdn/peer_urls.txt}"
}

peer_pipeline() {
  mkdir -p "$work/peer/staging" "$work/peer/install"
  (
    cd "$work/peer/staging"
    fetch_all
    xargs -a "$work/cdn/peer_zst.txt" zstd -d -q --rm
    sha256sum -c --quiet "$work/cdn/peer_sha256.txt"
    cp -r . ../install/
  ) >&2
}

# The bytes alone over loopback, with the launcher's limit of four transfers at once.
arrival_only() {
  sed 's#^output = .*#output = "/dev/null"#' "$work/cdn/peer_urls.txt" >"$work/null_urls.txt"
  fetch_all "$work/null_urls.txt"
}

peer_fetch_only() {
  mkdir -p "$work/peer/staging"
  (cd "$work/peer/staging" && fetch_all) >&2
}

# Sizes of the generated build: all files as installed, and the largest download.
build_sizes() {
  node -e '
    const m = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    console.log(m.files.reduce((s, f) => s + f.size, 0), Math.max(...m.files.map((f) => f.compressed_size)));
  ' "$work/cdn/stable/1.0.0/manifest.json"
}

full_case() { # FILES BYTES_PER_FILE LABEL
  local cdn="http://127.0.0.1:$port"
  generate "$1" "$2" "$cdn"
  echo "$3: load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  if [[ -n "$before" ]]; then
    # Alternated, so that both sides meet the same state of a shared machine.
    local r
    for r in $(seq "$rounds"); do
      launcher_install "$cdn" "$before"
      printf '%-18s before %7.2f s   CPU %5.2f s   waiting for a core %5.2f s   (load %s)\n' \
        "$3" "$launcher_s" "$launcher_cpu" "$launcher_wait" "$(cut -d' ' -f1 /proc/loadavg)"
      launcher_install "$cdn"
      printf '%-18s this   %7.2f s   CPU %5.2f s   waiting for a core %5.2f s   (load %s)\n' \
        "$3" "$launcher_s" "$launcher_cpu" "$launcher_wait" "$(cut -d' ' -f1 /proc/loadavg)"
    done
  fi
  launcher_install "$cdn"
  local peer_s cpu_s disk_s cpu_cpu disk_cpu limit_s arrival_s engine_s engine_cpu
  peer_s="$(timed peer_pipeline)"
  rm -rf "$work/peer"
  sync
  arrival_s="$(timed arrival_only)"
  read -r engine_s engine_cpu < <("$bench" engine "$work/cdn/stable/1.0.0" "$cdn/stable/1.0.0" "$work/engine")
  rm -rf "$work/engine"
  sync
  read -r cpu_s disk_s cpu_cpu disk_cpu < <("$bench" limits "$work/cdn/stable/1.0.0" "$work/limits")
  rm -rf "$work/limits"
  sync
  limit_s="$(awk -v a="$cpu_s" -v b="$disk_s" 'BEGIN { print (a > b ? a : b) }')"
  read -r build_bytes largest < <(build_sizes)
  local bound=$((build_bytes + largest))
  printf '%-18s launcher %7.2f s   peer %7.2f s   ratio %s (target <= 0.3)\n' \
    "$3" "$launcher_s" "$peer_s" "$(ratio "$launcher_s" "$peer_s")"
  printf '%-18s machine limit %.2f s (decompress + hash on %s cores %.2f s, write %.2f s)   ratio %s (target <= 1.3)\n' \
    "" "$limit_s" "$(nproc)" "$cpu_s" "$disk_s" "$(ratio "$launcher_s" "$limit_s")"
  printf '%-18s beside it: the bytes alone over loopback (curl, four at once, to /dev/null) %.2f s (launcher / it %s); the download engine alone, without the window and the install step, %.2f s, %.2f processor-s (launcher / it %s)\n' \
    "" "$arrival_s" "$(ratio "$launcher_s" "$arrival_s")" "$engine_s" "$engine_cpu" "$(ratio "$launcher_s" "$engine_s")"
  printf '%-18s processor time: launcher %.2f s (its threads waited %.2f s for a core; the bench driver beside it %.2f s), limit %.2f s (decompress + hash %.2f, write %.2f)\n' \
    "" "$launcher_cpu" "$launcher_wait" "$driver_cpu" "$(awk -v a="$cpu_cpu" -v b="$disk_cpu" 'BEGIN { print a + b }')" "$cpu_cpu" "$disk_cpu"
  printf '%-18s peak disk %s MiB   build + largest download %s MiB   ratio %s (target <= 1)\n' \
    "" "$(mib_of "$peak_disk")" "$(mib_of "$bound")" "$(ratio "$peak_disk" "$bound")"
  printf '%-18s launcher peak RSS above idle %s MiB (target < 64)\n' "" "$rss_mib"
  echo "$3: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
}

slow_case() { # FILES BYTES_PER_FILE LABEL
  local cdn="http://127.0.0.1:$slow_port"
  generate "$1" "$2" "$cdn"
  launcher_install "$cdn"
  local peer_s
  peer_s="$(timed peer_fetch_only)"
  rm -rf "$work/peer"
  printf '%-18s launcher %7.2f s   curl --parallel-max 4 %7.2f s   ratio %s (target <= 1.05)\n' \
    "$3" "$launcher_s" "$peer_s" "$(ratio "$launcher_s" "$peer_s")"
  printf '%-18s launcher peak RSS above idle %s MiB\n' "" "$rss_mib"
}

mib_bytes="$(awk -v m="$mib" 'BEGIN { printf "%d", m * 1048576 }')"
# The peer holds a build's compressed and plain files and its copy: about three builds at once.
need_kib=$((files * mib_bytes / 1024 * 5))
free_kib="$(df -k --output=avail /tmp | tail -1)"
(( need_kib < free_kib )) || { echo "bench/install needs $((need_kib / 1024)) MiB free in /tmp" >&2; exit 1; }

[[ "$cases" == *" a "* ]] && full_case "$files" "$mib_bytes" "$files x $mib MiB"
big_files=$(( files / 5 > 0 ? files / 5 : 1 ))
[[ "$cases" == *" a5 "* ]] && full_case "$big_files" $((mib_bytes * 5)) "$big_files x $(awk -v m="$mib" 'BEGIN { print m * 5 }') MiB"
[[ "$cases" == *" b "* ]] &&
  slow_case "$slow_files" $((slow_mib * 1024 * 1024)) "$slow_files x $slow_mib MiB @ $rate_mib MiB/s"
exit 0
