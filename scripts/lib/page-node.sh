# The Node.js the page's tools run on, for the scripts to source: the machine's own when it meets
# package.json's engines.node, otherwise the one scripts/setup installs into the cache, outside
# the repository.

page_node_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
page_node_version=22.24.0
page_node_dir=${XDG_CACHE_HOME:-$HOME/.cache}/veltrane/node-$page_node_version
page_node_bin=$page_node_dir/node_modules/.bin

# The range the page's tools ask for (engines.node of package.json).
page_node_range() {
  sed -n 's/^ *"node": *"\([^"]*\)".*/\1/p' "$page_node_repo/package.json" | head -1
}

# Whether the node program $1 meets the range. Ranges of the form ">=X[.Y[.Z]]" are understood;
# any other form is reported, so a change of package.json cannot pass unnoticed.
page_node_fits() {
  "$1" -e '
    const want = process.argv[1];
    const m = /^>=\s*(\d+)(?:\.(\d+))?(?:\.(\d+))?$/.exec(want.trim());
    if (!m) {
      console.error(`page-node: engines.node "${want}" is not of the form ">=X.Y.Z"`);
      process.exit(2);
    }
    const need = [m[1], m[2] ?? 0, m[3] ?? 0].map(Number);
    const have = process.versions.node.split(".").map(Number);
    for (let i = 0; i < 3; i++) if (have[i] !== need[i]) process.exit(have[i] > need[i] ? 0 : 1);
  ' "$(page_node_range)"
}

# Puts a Node.js that fits first on PATH; fails when there is none yet (scripts/setup installs it).
use_page_node() {
  if command -v node >/dev/null && page_node_fits node; then
    return 0
  fi
  if [[ -x $page_node_bin/node ]] && page_node_fits "$page_node_bin/node"; then
    export PATH="$page_node_bin:$PATH"
    return 0
  fi
  return 1
}

# What stands in the way, for a failure message.
page_node_problem() {
  local have
  have=$(node --version 2>/dev/null || echo "no Node.js")
  echo "the page's tools need Node.js $(page_node_range) and this machine has $have;" \
    "bash scripts/setup installs one that fits into $page_node_dir"
}
