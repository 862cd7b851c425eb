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
