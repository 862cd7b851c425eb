#!/usr/bin/env bash
# Kills settings saves with SIGKILL at random moments and checks after each kill that
# config.ini is whole (one complete record, the window section, another program's
# section kept) and that no more than one temporary file was left beside it.
# Usage: kill_settings_saves.sh HELPER [KILLS]   (HELPER: the built settings_kill_helper;
# KILLS defaults to 200; the test suite runs a short version)
set -euo pipefail
helper=$1
kills=${2:-200}
work=$(mktemp -d "${TMPDIR:-/tmp}/tq-kill-ini-XXXXXX")
trap 'rm -rf "$work"' EXIT
config=$work/config.ini

"$helper" make "$config"
"$helper" check "$config"

for ((i = 1; i <= kills; i++)); do
    "$helper" save "$config" &
    pid=$!
    # 0 to 100 ms: a save takes well under a millisecond to a few milliseconds (fsync).
    sleep "0.$(printf '%03d' $((RANDOM % 100)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! "$helper" check "$config"; then
        echo "kill $i: config.ini is not whole"
        exit 1
    fi
    temps=$(find "$work" -maxdepth 1 -name '.config.ini.tq-*' | wc -l)
    if [ "$temps" -gt 1 ]; then
        echo "kill $i: $temps temporary files left"
        exit 1
    fi
done
echo "$kills kills, config.ini whole after each"
