#!/usr/bin/python3
"""Tiny tagged audio files of every format the program reads through TagLib.

  make_formats.py FOLDER [--bare]

ffmpeg encodes a fifth of a second of a tone in each format; Monkey's Audio and Musepack,
which ffmpeg cannot encode, get a stream header written here (the tag is what matters).
mutagen then writes the tag: the seven fields the program shows (the artist with two
values), a composer, and a cover picture where the format keeps pictures. With --bare the
files get no tag at all. Prints one line per file: the format's name and the file name.
"""
import base64
import os
import struct
import subprocess
import sys

from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.asf import ASF, ASFByteArrayAttribute
from mutagen.dsf import DSF
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, COMM, ID3, TALB, TCOM, TCON, TDRC, TIT2, TPE1, TRCK
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggflac import OggFLAC
from mutagen.oggopus import OggOpus
from mutagen.oggspeex import OggSpeex
from mutagen.oggvorbis import OggVorbis
from mutagen.aiff import AIFF
from mutagen.trueaudio import TrueAudio
from mutagen.wave import WAVE

# What every tagged file holds, as the program shows it.
EXPECTED = {
    "title": "Song Title é",
    "artist": "Artist A; Artist B",
    "album": "Album 专辑",
    "year": "2021",
    "track": "3/12",
    "genre": "Rock",
    "comment": "A comment",
}
ARTISTS = ["Artist A", "Artist B"]
# What differs by format: a WMA file has one artist.
EXPECTED_BY_FORMAT = {"WMA": dict(EXPECTED, artist="Artist A")}
COMPOSER = "Composer C"
# A picture's bytes: what a reader must find unchanged after a write.
PICTURE = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 4

# name -> (format name, ffmpeg arguments or None for a header written here)
FORMATS = {
    "song.flac": ("FLAC", ["-c:a", "flac"]),
    "song.ogg": ("OGG", ["-c:a", "libvorbis"]),
    "song.oga": ("OGG FLAC", ["-c:a", "flac", "-f", "ogg"]),
    # Another codec behind the same extension: the first page decides.
    "opus.ogg": ("OPUS", ["-ar", "48000", "-c:a", "libopus", "-f", "ogg"]),
    "song.opus": ("OPUS", ["-ar", "48000", "-c:a", "libopus"]),
    "song.spx": ("SPEEX", ["-c:a", "libspeex", "-f", "ogg"]),
    "song.m4a": ("MP4", ["-c:a", "aac"]),
    "song.ape": ("APE", None),
    "song.wv": ("WAVPACK", ["-c:a", "wavpack"]),
    "song.mpc": ("MPC", None),
    "song.wma": ("WMA", ["-c:a", "wmav2"]),
    "song.wav": ("WAV", ["-c:a", "pcm_s16le"]),
    "song.aiff": ("AIFF", ["-c:a", "pcm_s16be"]),
    "song.tta": ("TTA", ["-c:a", "tta"]),
}


def encode(path, args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100:duration=0.2", "-ac", "1",
                    "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact"] + args + [path],
                   check=True)


def ape_header():
    """A Monkey's Audio 3.98 stream: descriptor, header, and some frame bytes."""
    descriptor = b"MAC " + struct.pack("<HHIIIIIII", 3990, 0, 52, 24, 0, 0, 0, 0, 0) + bytes(16)
    header = struct.pack("<HHIIIHHI", 2000, 0, 73728, 1, 8820, 16, 1, 44100)
    return descriptor + header + bytes(range(256)) * 4


def mpc_header():
    """A Musepack SV8 stream: the magic, a stream header packet, some audio bytes."""
    body = bytes([0x00, 8, 0x89, 0x3C, 0x00, 0x00, 0x0E, 0x00])  # crc, version 8, samples...
    packet = b"SH" + bytes([2 + 1 + len(body)]) + body
    return b"MPCK" + packet + b"AP" + bytes([3 + 100]) + bytes(range(100))


def picture_block():
    picture = Picture()
    picture.type = 3
    picture.mime = "image/png"
    picture.desc = "cover"
    picture.data = PICTURE
    return picture


def tag_xiph(tags, add_picture):
    tags["title"] = EXPECTED["title"]
    tags["artist"] = ARTISTS
    tags["album"] = EXPECTED["album"]
    tags["date"] = EXPECTED["year"]
    tags["tracknumber"] = EXPECTED["track"]
    tags["genre"] = EXPECTED["genre"]
    tags["comment"] = EXPECTED["comment"]
    tags["composer"] = COMPOSER
    if add_picture:
        tags["metadata_block_picture"] = [base64.b64encode(picture_block().write()).decode("ascii")]


def tag_id3(tags):
    tags.add(TIT2(encoding=3, text=EXPECTED["title"]))
    tags.add(TPE1(encoding=3, text=ARTISTS))
    tags.add(TALB(encoding=3, text=EXPECTED["album"]))
    tags.add(TDRC(encoding=3, text=EXPECTED["year"]))
    tags.add(TRCK(encoding=3, text=EXPECTED["track"]))
    tags.add(TCON(encoding=3, text=EXPECTED["genre"]))
    tags.add(COMM(encoding=3, lang="eng", desc="", text=EXPECTED["comment"]))
    tags.add(TCOM(encoding=3, text=COMPOSER))
    tags.add(APIC(encoding=3, mime="image/png", type=3, desc="cover", data=PICTURE))


def tag_ape(path):
    tags = APEv2()
    tags["Title"] = EXPECTED["title"]
    tags["Artist"] = ARTISTS
    tags["Album"] = EXPECTED["album"]
    tags["Year"] = EXPECTED["year"]
    tags["Track"] = EXPECTED["track"]
    tags["Genre"] = EXPECTED["genre"]
    tags["Comment"] = EXPECTED["comment"]
    tags["Composer"] = COMPOSER
    tags["Cover Art (Front)"] = APEValue(b"cover.png\x00" + PICTURE, BINARY)
    tags.save(path)


def asf_picture():
    mime = "image/png".encode("utf-16-le") + b"\x00\x00"
    desc = "cover".encode("utf-16-le") + b"\x00\x00"
    return ASFByteArrayAttribute(struct.pack("<bi", 3, len(PICTURE)) + mime + desc + PICTURE)


def tag_file(path, format_name):
    name = os.path.basename(path)
    ext = name.rsplit(".", 1)[1]
    if format_name in ("OGG", "OGG FLAC", "OPUS", "SPEEX"):
        f = {"OGG": OggVorbis, "OGG FLAC": OggFLAC, "OPUS": OggOpus, "SPEEX": OggSpeex}[format_name](path)
        tag_xiph(f, True)
        f.save()
    elif ext == "flac":
        f = FLAC(path)
        tag_xiph(f, False)
        f.add_picture(picture_block())
        f.save()
    elif ext == "m4a":
        f = MP4(path)
        f["\xa9nam"] = EXPECTED["title"]
        f["\xa9ART"] = ARTISTS
        f["\xa9alb"] = EXPECTED["album"]
        f["\xa9day"] = EXPECTED["year"]
        f["trkn"] = [(3, 12)]
        f["\xa9gen"] = EXPECTED["genre"]
        f["\xa9cmt"] = EXPECTED["comment"]
        f["\xa9wrt"] = COMPOSER
        f["covr"] = [MP4Cover(PICTURE, imageformat=MP4Cover.FORMAT_PNG)]
        f.save()
    elif ext in ("ape", "wv", "mpc"):
        tag_ape(path)
    elif ext == "wma":
        f = ASF(path)
        f["Title"] = EXPECTED["title"]
        # TagLib reads one artist from the content description, where mutagen puts the
        # first value only.
        f["Author"] = ARTISTS[0]
        f["WM/AlbumTitle"] = EXPECTED["album"]
        f["WM/Year"] = EXPECTED["year"]
        f["WM/TrackNumber"] = EXPECTED["track"]
        f["WM/Genre"] = EXPECTED["genre"]
        f["Description"] = EXPECTED["comment"]
        f["WM/Composer"] = COMPOSER
        f["WM/Picture"] = [asf_picture()]
        f.save()
    elif ext in ("wav", "aiff", "tta"):
        f = {"wav": WAVE, "aiff": AIFF, "tta": TrueAudio}[ext](path)
        f.add_tags()
        tag_id3(f.tags)
        f.save()
    else:
        raise ValueError(name)


def make_adts(folder, bare=False):
    """An ADTS AAC stream "song.aac" (with the ID3v2 tag of tag_id3 unless bare) and an MP4
    file under the same extension, "mp4.aac"; returns {file name: format name}."""
    path = os.path.join(folder, "song.aac")
    encode(path, ["-c:a", "aac", "-f", "adts"])
    if not bare:
        tags = ID3()
        tag_id3(tags)
        tags.save(path)
    encode(os.path.join(folder, "mp4.aac"), ["-c:a", "aac", "-f", "mp4"])
    return {"song.aac": "AAC", "mp4.aac": "MP4"}


def dsf_bytes():
    """A DSF file of 2 channels with one block of DSD data each and no tag."""
    channels, block = 2, 4096
    data = bytes((i * 7) & 0xFF for i in range(channels * block))
    fmt = b"fmt " + struct.pack("<QIIIIIIQI4x", 52, 1, 0, 2, channels, 2822400, 1, block * 8, block)
    data_chunk = b"data" + struct.pack("<Q", 12 + len(data)) + data
    total = 28 + len(fmt) + len(data_chunk)
    return b"DSD " + struct.pack("<QQQ", 28, total, 0) + fmt + data_chunk


def make_dsf(folder, bare=False):
    """"song.dsf" with the ID3v2 tag of tag_id3 (mutagen puts it at the end and points the
    header at it) unless bare; returns its path."""
    path = os.path.join(folder, "song.dsf")
    with open(path, "wb") as out:
        out.write(dsf_bytes())
    if not bare:
        f = DSF(path)
        f.add_tags()
        tag_id3(f.tags)
        f.save()
    return path


def make(folder, bare=False):
    """Makes every file in `folder`; returns {file name: format name}."""
    made = {}
    for name, (format_name, args) in FORMATS.items():
        path = os.path.join(folder, name)
        if args is None:
            with open(path, "wb") as out:
                out.write(ape_header() if name.endswith(".ape") else mpc_header())
        else:
            encode(path, args)
        if not bare:
            tag_file(path, format_name)
        made[name] = format_name
    return made


if __name__ == "__main__":
    for file_name, format_name in make(sys.argv[1], "--bare" in sys.argv).items():
        print(format_name, file_name)
