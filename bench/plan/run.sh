#!/usr/bin/env bash
# check_for_updates on a big install: its parts for a 100,000-file manifest against an installed
# manifest sharing half the files (a fresh reader and the plain scan timed beside them),
# then the whole check against a loopback CDN at the largest build the 10 MiB manifest cap lets
# through.   bash bench/plan/run.sh [FILES] [CDN_FILES]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../../build-bench-plan"
log="$(mktemp /tmp/veltrane-bench-plan-XXXXXX.log)"
cdn="$(mktemp -d /tmp/veltrane-bench-plan-cdn-XXXXXX)"
server=""
cleanup() {
  [[ -n "$server" ]] && { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$log" "$cdn"
}
trap cleanup EXIT
cmake -S "$here/../../launcher" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESS_BUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
cmake --build "$build" --parallel 4 --target plan_bench >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/plan_bench" "${1:-100000}"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server --bind 127.0.0.1 --directory "$cdn" "$port" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.05; done
"$build/plan_bench" "${2:-42000}" "$cdn" "http://127.0.0.1:$port"
