#!/usr/bin/env bash
# Makes small photos and movies with known capture dates in the folder given, for the date
# naming tests: ImageMagick draws the pictures, exiftool stamps the dates and camera models
# (as a camera would write them), ffmpeg makes the movies with their creation time.
# Each file's name says what it holds; the tests know the values stamped here.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"

stamp() {  # file, exiftool assignments...
    local file="$1"
    shift
    exiftool -q -q -overwrite_original "$@" "$file"
}
picture() {  # file (its extension picks the format)
    convert -size 16x12 gradient:red-blue "$1"
}

# DateTimeOriginal and the camera model, in each photo format exiftool writes.
for ext in jpg tif png webp; do
    picture "original.$ext"
    stamp "original.$ext" "-DateTimeOriginal=2023:05:01 10:20:30" "-Model=Canon EOS R5"
done

# HEIF images (HEVC and AV1), whose EXIF sits in an item of their 'meta' box.
for ext in heic avif; do
    picture "original.$ext"
    stamp "original.$ext" "-DateTimeOriginal=2023:05:01 10:20:30" "-Model=Canon EOS R5"
done

# Raw files, as their cameras lay them out around TIFF directories: DNG, NEF and ARW are
# TIFF files (a DNG with its version tag); ORF and RW2 are TIFF with their makers' marks
# in place of TIFF's 42; CR2 has Canon's mark after the header.
picture raw_base.tif
stamp raw_base.tif "-DateTimeOriginal=2023:05:01 10:20:30" "-Model=Canon EOS R5"
cp raw_base.tif original.dng
stamp original.dng "-DNGVersion=1.4.0.0" "-Make=Canon"
cp raw_base.tif original.nef
stamp original.nef "-Make=NIKON CORPORATION" "-Model=NIKON Z 6"
cp raw_base.tif original.arw
stamp original.arw "-Make=SONY" "-Model=ILCE-7M4"
python3 - raw_base.tif <<'PY'
import sys
tiff = open(sys.argv[1], "rb").read()
assert tiff[:4] == b"II*\0", "ImageMagick wrote no little-endian TIFF"
open("original.orf", "wb").write(b"IIRO" + tiff[4:])
open("original.rw2", "wb").write(b"IIU\0" + tiff[4:])
PY
rm raw_base.tif
python3 - <<'PY'
import struct
# Header, "CR" 2.0 and the raw directory's offset (none), then the first directory (make,
# model, the EXIF pointer), the EXIF directory (DateTimeOriginal) and the texts.
make, model, date = b"Canon\0", b"Canon EOS 5D Mark IV\0", b"2023:05:01 10:20:30\0"
first, exif = 16, 16 + 2 + 3 * 12 + 4
texts = exif + 2 + 12 + 4
def entry(tag, kind, count, value):
    return struct.pack("<HHII", tag, kind, count, value)
directory0 = struct.pack("<H", 3) + entry(0x010F, 2, len(make), texts) + \
    entry(0x0110, 2, len(model), texts + len(make)) + entry(0x8769, 4, 1, exif) + struct.pack("<I", 0)
directory1 = struct.pack("<H", 1) + entry(0x9003, 2, len(date), texts + len(make) + len(model)) + struct.pack("<I", 0)
header = b"II*\0" + struct.pack("<I", first) + b"CR\x02\0" + struct.pack("<I", 0)
open("original.cr2", "wb").write(header + directory0 + directory1 + make + model + date)
PY

# Only CreateDate (EXIF DateTimeDigitized): the next date looked at.
picture create_only.jpg
stamp create_only.jpg "-CreateDate=2021:02:28 23:59:59" "-Model=NIKON Z 6"

# DateTimeOriginal wins over CreateDate.
picture both.jpg
stamp both.jpg "-DateTimeOriginal=2020:01:01 00:00:00" "-CreateDate=2019:12:31 12:00:00"

# A camera abroad that records its offset from UTC.
picture offset_tokyo.jpg
stamp offset_tokyo.jpg "-DateTimeOriginal=2024:03:10 08:15:00" "-OffsetTimeOriginal=+09:00" "-Model=ILCE-7M4"
picture offset_newyork.jpg
stamp offset_newyork.jpg "-DateTimeOriginal=2024:03:09 19:15:00" "-OffsetTimeOriginal=-05:00"

# A burst: three photos of the same second.
for i in 1 2 3; do
    picture "burst_$i.jpg"
    stamp "burst_$i.jpg" "-DateTimeOriginal=2022:08:15 14:00:05" "-Model=Pixel 7"
done

# No date at all, and a camera that was never set (zeroed date).
picture no_date.jpg
stamp no_date.jpg "-Model=Canon EOS R5"
picture zero_date.jpg
stamp zero_date.jpg -n "-DateTimeOriginal=0000:00:00 00:00:00"

# A damaged photo: the stamped file cut short, and bytes that only claim to be a JPEG.
head -c 200 original.jpg > truncated.jpg
printf '\xff\xd8\xff\xe1\xff\xffExif\0\0garbage' > garbage.jpg

# Movies whose creation time (UTC) is just before a new year.
ffmpeg -loglevel error -y -f lavfi -i color=c=black:s=16x16:d=0.1 -metadata creation_time=2022-12-31T23:30:00Z \
    -c:v mpeg4 movie.mp4
ffmpeg -loglevel error -y -f lavfi -i color=c=black:s=16x16:d=0.1 -metadata creation_time=2022-12-31T23:30:00Z \
    -c:v mpeg4 -f mov movie.mov
ffmpeg -loglevel error -y -f lavfi -i color=c=black:s=16x16:d=0.1 -metadata creation_time=2022-12-31T23:30:00Z \
    -c:v mpeg4 movie.3gp
# A movie without a creation time.
ffmpeg -loglevel error -y -f lavfi -i color=c=black:s=16x16:d=0.1 -map_metadata -1 -fflags +bitexact \
    -c:v mpeg4 undated.mp4

# A file that is no media at all.
printf 'notes\n' > notes.txt
