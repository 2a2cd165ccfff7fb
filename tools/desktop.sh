#!/usr/bin/env bash
# Runs a command inside a private desktop: Xvfb on a free display, the openbox
# window manager, a tray host, a private D-Bus session with an unlocked Secret
# Service (gnome-keyring), and HOME and the XDG folders in a temporary folder,
# so that nothing touches the real user's data or keyring.
#   tools/desktop.sh COMMAND [ARGS...]
# KORVI_DESKTOP_TRAY=0 leaves out the tray host. KORVI_DESKTOP_SCREEN=WIDTHxHEIGHTxDEPTH
# chooses the screen (1600x1000x24 unless set). A desktop may be started from
# inside another one.
set -euo pipefail

if [ "${KORVI_DESKTOP_STAGE:-}" != inner ]; then
    [ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
    tmp=$(mktemp -d /tmp/korvi-desktop.XXXXXX)
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/run"
    chmod 700 "$tmp/run"
    export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
        XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run" KORVI_DESKTOP_TMP="$tmp"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
    export KORVI_DESKTOP_STAGE=inner
    set +e
    dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
    rc=$?
    set -e
    exit $rc
fi

tmp=$KORVI_DESKTOP_TMP
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

wait_for() { # tries a command for up to 10 s
    for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "desktop: timed out waiting for: $*" >&2
    return 1
}

screen=${KORVI_DESKTOP_SCREEN:-1600x1000x24}
[[ $screen =~ ^[0-9]+x[0-9]+x(8|16|24|32)$ ]] || { echo "desktop: bad KORVI_DESKTOP_SCREEN: $screen" >&2; exit 2; }

exec 3>"$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for test -s "$tmp/displayfd"
export DISPLAY=":$(head -n1 "$tmp/displayfd")"
wait_for xdpyinfo

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# A throw-away password creates and unlocks the login keyring, which becomes the default collection.
printf 'korvi' | gnome-keyring-daemon --unlock --components=secrets >"$tmp/keyring.env" 2>"$tmp/keyring.log"
gnome-keyring-daemon --start --components=secrets >>"$tmp/keyring.env" 2>>"$tmp/keyring.log"
set -a
# shellcheck disable=SC1091
. "$tmp/keyring.env"
set +a
[ -n "${GNOME_KEYRING_CONTROL:-}" ] || true
# The daemon forks away from us; end only the one that carries this desktop's
# folder in its environment, never another desktop's.
for kpid in $(pgrep -u "$(id -u)" gnome-keyring-d || true); do
    if { tr '\0' '\n' <"/proc/$kpid/environ"; } 2>/dev/null | grep -qxF "KORVI_DESKTOP_TMP=$tmp"; then
        pids+=("$kpid")
    fi
done

if [ "${KORVI_DESKTOP_TRAY:-1}" != 0 ]; then
    trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
        >"$tmp/trayer.log" 2>&1 &
    pids+=($!)
    wait_for sh -c "xwininfo -root -tree | grep -qi trayer" || true
fi

set +e
# The command may start a desktop of its own.
env -u KORVI_DESKTOP_STAGE "$@"
rc=$?
set -e
exit $rc
