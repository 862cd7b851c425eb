#!/bin/sh
# Rebuilds the MP3 fixtures of this folder. The files are committed, so neither the tests
# nor CI run this; it records how each file was made and which values each tool was given.
#
# Debian packages: ffmpeg id3v2 python3-mutagen eyed3 kid3-cli
# Run from anywhere: sh tests/data/make_fixtures.sh
#
# Files and the values written into them (the tests expect exactly these):
#   base.mp3               0.3 s of silence, 32 kbit/s, no tag at all
#   id3v2_tool.mp3         id3v2 (id3lib): ID3v2.3 + ID3v1.1, text as Latin-1 bytes
#                          artist Björk, title Jóga, album Homogenic, year 1997, track 3/10,
#                          genre 17 (Rock), comment "Café song" (lang eng), composer Björk,
#                          encoded by LAME
#   id3v2_tool_v1only.mp3  id3v2 -1: ID3v1.1 only, no genre given (byte 255), no track
#                          artist "Solo Artist", title "Only V1", album "Album One", year 2001,
#                          comment "A comment that fills thirty!!" (29 bytes; without a track
#                          id3lib writes the ID3v1.0 form)
#   mid3v2_v24_utf8.mp3    mid3v2: ID3v2.4, UTF-8 (encoding 3), TDRC a bare year
#                          artist 周杰伦, title 晴天, album 叶惠美, year 2003, track 3/10,
#                          genre "17" (a bare number), comment 好歌, composer and original
#                          artist 周杰伦, copyright "2003 JVR Music", encoded by mid3v2,
#                          WXXX "home" -> http://example.com/jay
#   mutagen_v24_utf16.mp3  mutagen (the library behind mid3v2): ID3v2.4, UTF-16 with BOM
#                          (encoding 1), TDRC a full timestamp 2004-05-06T12:30
#                          artist 李白, title 静夜思, album 唐诗, track 7, genre Folk,
#                          comments 床前明月光 (lang chi, empty description written as BOM +
#                          00 00) and " 00000200 00000200" (description "iTunNORM")
#   mutagen_v23_utf16.mp3  mutagen saving ID3v2.3: UTF-8 frames become UTF-16 with BOM; the
#                          date 1998-07-01 stays a TDRC frame (mutagen 1.46 keeps it), so the
#                          year comes from TDRC
#                          artist Sigur Rós, title Svefn-g-englar, album Ágætis byrjun,
#                          track 2/10, genre "(9)Heavy", comment "Überlang" (lang deu)
#   eyed3_v24.mp3          eyeD3: ID3v2.4 in UTF-16BE (encoding 2), recording date 2010-03-04
#                          artist Múm, title "Green Grass of Tunnel", album "Finally We Are
#                          No One", track 4/11, genre Electronic, comment "Good one",
#                          composer Múm, original artist "Gunnar Örn", copyright "2002 FatCat",
#                          encoded by eyeD3, WXXX "home" -> http://example.com/mum
#   ffmpeg_v23.mp3         ffmpeg -id3v2_version 3 (non-ASCII text as UTF-16)
#                          artist 邓丽君, title 月亮代表我的心, album 淡淡幽情, date 1977, track 5,
#                          genre Pop, comment "classic", composer 翁清溪, copyright "1977 Polydor",
#                          encoded_by ffmpeg-test. ffmpeg stores the comment as TXXX "comment",
#                          not COMM, so the tag has no comment.
#   ffmpeg_v24.mp3         ffmpeg -id3v2_version 4 (UTF-8), the same values as ffmpeg_v23
#   kid3_v1_gbk.mp3        kid3-cli with the ID3v1 text encoding set to GBK: ID3v1.1 only
#                          title 李白静夜思, artist 李白, album 唐诗三百首, year 1990, track 5,
#                          genre Folk (80), comment 床前明月光. (kid3-cli's own listing shows
#                          the comment as Latin-1 mojibake; the stored bytes are GBK.)
#   kid3_v1_gbk_long.mp3   kid3-cli, GBK: title "A月亮代表我的心月亮代表我的心月" (31 bytes in GBK);
#                          kid3 cuts it before the last character, to 29 bytes. Year 1990,
#                          track 5, no genre (255).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

ffmpeg -loglevel error -y -f lavfi -i anullsrc=r=22050:cl=mono -t 0.3 -c:a libmp3lame -b:a 32k \
    -id3v2_version 0 -write_xing 0 -map_metadata -1 base.mp3

fresh() { cp base.mp3 "$1"; }

# id3v2 stores its arguments' bytes as they are: give it Latin-1 for encoding 0.
fresh id3v2_tool.mp3
id3v2 -a "$(printf 'Bj\366rk')" -t "$(printf 'J\363ga')" -A Homogenic -y 1997 -T 3/10 -g 17 \
    -c "":"$(printf 'Caf\351 song')":eng --TCOM "$(printf 'Bj\366rk')" --TENC LAME id3v2_tool.mp3

fresh id3v2_tool_v1only.mp3
id3v2 -1 -a "Solo Artist" -t "Only V1" -A "Album One" -y 2001 \
    -c "A comment that fills thirty!!" id3v2_tool_v1only.mp3

fresh mid3v2_v24_utf8.mp3
mid3v2 -a 周杰伦 -t 晴天 -A 叶惠美 -y 2003 -T 3/10 -g 17 -c 好歌 --TCOM 周杰伦 --TOPE 周杰伦 \
    --TCOP "2003 JVR Music" --TENC mid3v2 --WXXX "home:http://example.com/jay" mid3v2_v24_utf8.mp3

fresh mutagen_v24_utf16.mp3
fresh mutagen_v23_utf16.mp3
/usr/bin/python3 - <<'PY'
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TDRC, TCON, COMM
t = ID3()
t.add(TPE1(encoding=1, text="李白"))
t.add(TIT2(encoding=1, text="静夜思"))
t.add(TALB(encoding=1, text="唐诗"))
t.add(TRCK(encoding=1, text="7"))
t.add(TDRC(encoding=1, text="2004-05-06T12:30"))
t.add(TCON(encoding=1, text="Folk"))
t.add(COMM(encoding=1, lang="eng", desc="iTunNORM", text=" 00000200 00000200"))
t.add(COMM(encoding=1, lang="chi", desc="", text="床前明月光"))
t.save("mutagen_v24_utf16.mp3", v2_version=4)

t = ID3()
t.add(TPE1(encoding=3, text="Sigur Rós"))
t.add(TIT2(encoding=3, text="Svefn-g-englar"))
t.add(TALB(encoding=3, text="Ágætis byrjun"))
t.add(TRCK(encoding=3, text="2/10"))
t.add(TDRC(encoding=3, text="1998-07-01"))
t.add(TCON(encoding=3, text="(9)Heavy"))
t.add(COMM(encoding=3, lang="deu", desc="", text="Überlang"))
t.save("mutagen_v23_utf16.mp3", v2_version=3)
PY

fresh eyed3_v24.mp3
eyeD3 --quiet --to-v2.4 --encoding utf16-be -a Múm -t "Green Grass of Tunnel" \
    -A "Finally We Are No One" -n 4 -N 11 -G Electronic -c "Good one" \
    --recording-date 2010-03-04 --composer Múm --orig-artist "Gunnar Örn" \
    --text-frame "TCOP:2002 FatCat" --text-frame "TENC:eyeD3" \
    --user-url-frame "home:http://example.com/mum" eyed3_v24.mp3 >/dev/null

for v in 3 4; do
    ffmpeg -loglevel error -y -i base.mp3 -c copy -id3v2_version $v -write_xing 0 \
        -metadata artist=邓丽君 -metadata title=月亮代表我的心 -metadata album=淡淡幽情 \
        -metadata date=1977 -metadata track=5 -metadata genre=Pop -metadata comment=classic \
        -metadata composer=翁清溪 -metadata copyright="1977 Polydor" \
        -metadata encoded_by=ffmpeg-test ffmpeg_v2$v.mp3
done

fresh kid3_v1_gbk.mp3
kid3-cli -c "config Tag.textEncodingV1 GBK" -c "select kid3_v1_gbk.mp3" -c "tag 1" \
    -c "set title 李白静夜思" -c "set artist 李白" -c "set album 唐诗三百首" -c "set date 1990" \
    -c "set 'track number' 5" -c "set genre Folk" -c "set comment 床前明月光" -c save >/dev/null

fresh kid3_v1_gbk_long.mp3
kid3-cli -c "config Tag.textEncodingV1 GBK" -c "select kid3_v1_gbk_long.mp3" -c "tag 1" \
    -c "set title A月亮代表我的心月亮代表我的心月" -c "set date 1990" -c "set 'track number' 5" \
    -c save >/dev/null

cp base.mp3 id3v2_tool.mp3 id3v2_tool_v1only.mp3 mid3v2_v24_utf8.mp3 mutagen_v24_utf16.mp3 \
    mutagen_v23_utf16.mp3 eyed3_v24.mp3 ffmpeg_v23.mp3 ffmpeg_v24.mp3 kid3_v1_gbk.mp3 \
    kid3_v1_gbk_long.mp3 "$here"/
