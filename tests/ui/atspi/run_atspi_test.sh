#!/bin/sh
# The real zelk-node-setup read as a screen reader reads it: on an X server of its own (Xvfb,
# no window manager), with Qt's accessibility on, over the accessibility bus of a private
# D-Bus session, against the simulated devices, inside the private network namespace ctest
# runs it in. Fails loudly when any part of that cannot be set up.
#
#   run_atspi_test.sh PROGRAM SIMULATOR DEVICES.json CHECK.py
set -eu
program=$1 simulator=$2 devices=$3 check=$4
fail() { echo "atspi test: $*" >&2; exit 1; }
for tool in dbus-run-session Xvfb /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
    command -v "$tool" >/dev/null || [ -x "$tool" ] || fail "needs $tool (scripts/install-deps)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "needs python3-pyatspi (scripts/install-deps)"
config=$(mktemp -d)
state=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$config" "$state"' EXIT
# A display number no other X server holds: Xvfb picks it and writes it to fd 5 (a number
# chosen by lock file, as xvfb-run -a does, can be taken by a server starting beside it).
Xvfb -displayfd 5 -nolisten tcp -screen 0 1600x1200x24 5>"$state/display" 2>"$state/xvfb.log" &
xvfb=$!
i=0
until [ -s "$state/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended: $(cat "$state/xvfb.log")"
    i=$((i + 1))
    [ "$i" -le 100 ] || fail "Xvfb gave no display number within 10 s"
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$state/display")"
export DISPLAY
export XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$state" LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
dbus-run-session -- sh -c '
    set -eu
    program=$1 simulator=$2 devices=$3 check=$4
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    bus=$!
    trap "kill $bus \$app 2>/dev/null || true" EXIT
    sleep 0.5
    app=
    # No device answers at first: the check starts the simulator itself.
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 "$program" &
    app=$!
    /usr/bin/python3 "$check" "$simulator" "$devices"
' sh "$program" "$simulator" "$devices" "$check"
