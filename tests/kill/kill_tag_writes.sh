#!/usr/bin/env bash
# Kills tag writes of a 5 MB MP3 with SIGKILL at random moments and checks after each
# kill that the file is whole (a readable tag, the audio byte for byte, the ID3v1 block),
# that at most one temporary file was left, and that the next write removes it.
# Usage: kill_tag_writes.sh HELPER [KILLS]   (HELPER: the built tag_kill_helper; KILLS
# defaults to 200; the test suite runs a short version)
set -euo pipefail
helper=$1
kills=${2:-200}
work=$(mktemp -d "${TMPDIR:-/tmp}/tq-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
song=$work/song.mp3

"$helper" make "$song" "$work/audio.bin"
"$helper" check "$song" "$work/audio.bin"

for ((i = 1; i <= kills; i++)); do
    "$helper" write "$song" &
    pid=$!
    # 0 to 300 ms: anywhere in a write (one takes some tens of milliseconds).
    sleep "0.$(printf '%03d' $((RANDOM % 300)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! "$helper" check "$song" "$work/audio.bin"; then
        echo "kill $i: the file is not whole"
        exit 1
    fi
    temps=$(find "$work" -maxdepth 1 -name '.song.mp3.tq-*' | wc -l)
    if [ "$temps" -gt 1 ]; then
        echo "kill $i: $temps temporary files left"
        exit 1
    fi
done

# One more write, run to its end, removes what the last kill left.
(timeout -s KILL 2 "$helper" write "$song" || true) 2>/dev/null
"$helper" check "$song" "$work/audio.bin"
echo "$kills kills, the file whole after each"
