#!/usr/bin/env bash
# check_for_updates's plan and totals for a 100,000-file manifest against an installed manifest
# sharing half the files, with the plain scan timed beside it.   bash bench/plan/run.sh [FILES]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../../build-bench-plan"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target plan_bench | grep -E "error|FAILED" && exit 1 || true
"$build/plan_bench" "${1:-100000}"
