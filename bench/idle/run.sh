#!/usr/bin/env bash
# The page's cost at rest: builds the launcher in Release and measures its window's web processes
# on the sign-in view, the home view, during a download from a throttled local CDN, minimised, and
# showing a static page, with the time of each view change (bench/idle/idle_run.js).
#   bash bench/idle/run.sh [ROUNDS] [OTHER_BINARY...]
# Other launcher binaries (a build of another revision) run in turn with this one, round after
# round, so that both meet the same machine load. IDLE_SCREENSHOTS=NAME saves each view's
# screenshot in e2e/artifacts/ as NAME-RUN-VIEW.png.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
rounds="${1:-1}"
shift || true
build="$repo/build-bench-idle"
log="$(mktemp /tmp/veltrane-bench-idle-XXXXXX.log)"
trap 'rm -f "$log"' EXIT

for tool in node Xvfb WebKitWebDriver xwininfo python3 gcc zstd; do
  command -v "$tool" >/dev/null || { echo "bench/idle needs $tool" >&2; exit 1; }
done

cmake -S "$repo/launcher" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$log" 2>&1 ||
  { tail -n 40 "$log" >&2; exit 1; }
cmake --build "$build" --parallel 4 --target veltrane-launcher >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }

node "$here/idle_run.js" --rounds "$rounds" "$(realpath "$build/veltrane-launcher")" "$@"
