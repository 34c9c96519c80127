#!/bin/sh
# Runs a program on a private session bus (dbus-run-session) with a GNOME Keyring of its own, kept in a
# scratch home that is removed afterwards, so the user's keyring is never touched. When the keyring
# cannot be started the program still runs, with KESTRUNE_KEYRING_UNAVAILABLE saying why.
# Usage: with_private_keyring.sh PROGRAM [ARGS...]
set -u
if [ -z "${KESTRUNE_PRIVATE_BUS:-}" ]; then
  if ! command -v dbus-run-session >/dev/null 2>&1; then
    KESTRUNE_KEYRING_UNAVAILABLE="dbus-run-session is not installed (scripts/setup installs dbus)" exec "$@"
  fi
  KESTRUNE_PRIVATE_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi

base="${KESTRUNE_TEST_TMP:-${TMPDIR:-/tmp}}"
mkdir -p "$base"
home="$(mktemp -d "$base/keyring.XXXXXX")"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  export KESTRUNE_KEYRING_UNAVAILABLE="gnome-keyring-daemon is not installed (scripts/setup installs gnome-keyring)"
elif printf 'kestrune-test-keyring' | gnome-keyring-daemon --daemonize --login >/dev/null 2>"$home/keyring.log" &&
     started="$(gnome-keyring-daemon --start --components=secrets 2>>"$home/keyring.log")"; then
  eval "$started"
  export KESTRUNE_PRIVATE_KEYRING=1
else
  export KESTRUNE_KEYRING_UNAVAILABLE="gnome-keyring-daemon did not start: $(tr '\n' ' ' <"$home/keyring.log")"
fi
"$@"
status=$?
exit "$status"
