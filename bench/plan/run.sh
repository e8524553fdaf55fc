#!/usr/bin/env bash
# check_for_updates's plan and totals for a 100,000-file manifest against an installed manifest
# sharing half the files, with the plain scan timed beside it.   bash bench/plan/run.sh [FILES]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../../build-bench-plan"
log="$(mktemp /tmp/veltrane-bench-plan-XXXXXX.log)"
trap 'rm -f "$log"' EXIT
cmake -S "$here/../../launcher" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESS_BUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
cmake --build "$build" --parallel 4 --target plan_bench >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
"$build/plan_bench" "${1:-100000}"
