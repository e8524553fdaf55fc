#!/usr/bin/env bash
# Runs a test program in a virtual X display (1920 x 1080) with its own session bus and an
# unlocked test keyring, in a temporary home that is removed afterwards.
set -uo pipefail
home=$(mktemp -d /tmp/veltrane-display-XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# Accelerated compositing corrupts the web process's heap under Xvfb; draw without it there.
export WEBKIT_DISABLE_COMPOSITING_MODE=${WEBKIT_DISABLE_COMPOSITING_MODE:-1}
xvfb-run -a -s "-screen 0 1920x1080x24" \
  dbus-run-session -- bash -c \
    'printf "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' \
    with-keyring "$@"
