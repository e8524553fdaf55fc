#!/usr/bin/env bash
# Runs a test program in a virtual X display (1920 x 1080) with its own session bus and an
# unlocked test keyring, in a temporary home that is removed afterwards.
set -uo pipefail
home=$(mktemp -d /tmp/veltrane-display-XXXXXX)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# Accelerated compositing corrupts the web process's heap under Xvfb; draw without it there.
export WEBKIT_DISABLE_COMPOSITING_MODE=${WEBKIT_DISABLE_COMPOSITING_MODE:-1}

# The X server picks a free display itself and reports its number once it accepts clients, so
# runs that start at the same time never race for one number (as guessing a free one would).
mkfifo "$home/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
xvfb=$!
if ! read -r -t 30 number <"$home/display"; then
  echo "run_with_display: Xvfb did not start" >&2
  cat "$home/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"
dbus-run-session -- bash -c \
  'printf "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' \
  with-keyring "$@"
