#!/bin/sh
# Makes the fixtures of this folder. Needs mid3v2 and the mutagen module
# (Debian: apt-get install python3-mutagen, for /usr/bin/python3); nothing else.
#
#   mid3v2-v24-cover-lyrics.mp3  ID3v2.4 tag written by mid3v2: TIT2, TPE1, TDRC, TXXX,
#                                COMM, USLT (two lines) and a 768-byte APIC front cover
#                                whose bytes run 00..FF three times (FF E0 patterns
#                                included), in front of 8 silent MPEG-1 Layer III frames.
#   mutagen-v23-cover-lyrics.mp3 the same tag saved by mutagen as ID3v2.3.
#
# The tests compare what TagLib reads before and after our writer touches a copy.
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 128 kbit/s, 44.1 kHz, no padding: 417 bytes a frame, header FF FB 90 00.
/usr/bin/python3 -c "
import sys
frame = b'\xff\xfb\x90\x00' + bytes(413)
open(sys.argv[1], 'wb').write(frame * 8)
open(sys.argv[2], 'wb').write(bytes(range(256)) * 3)
" "$work/silence.mp3" "$work/cover.png"

out=mid3v2-v24-cover-lyrics.mp3
cp "$work/silence.mp3" "$out"
mid3v2 -e -t "Old Title" -a "Old Artist" -y 2003 -c "old comment" \
    -p "$work/cover.png:Front:3:image/png" \
    --USLT "Lyrics:first line\nsecond line:eng" --TXXX "MOOD:calm" "$out"

cp "$out" mutagen-v23-cover-lyrics.mp3
/usr/bin/python3 -c "
import sys
from mutagen.id3 import ID3
tags = ID3(sys.argv[1])
tags.save(sys.argv[1], v2_version=3)
" mutagen-v23-cover-lyrics.mp3
