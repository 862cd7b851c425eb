#!/usr/bin/python3
"""A small MP3 library whose tags were written by other taggers (Debian packages).

  make_library.py FOLDER   writes the library into FOLDER and prints one file name a line

The files carry what tags in the wild carry: a comment in "eng" without a description
beside iTunes' iTunNORM, several values in one v2.4 frame, TDRC with seconds, genre
references with refinements, a picture, lyrics, ReplayGain in TXXX, PRIV, GEOB, chapters,
APEv2 + Lyrics3v2 + ID3v1 at the end, two ID3v2 tags in a row, padding behind a tag's
declared size. mutagen (python3-mutagen) is required; files of eyeD3 (eyed3), id3v2,
kid3-cli and ffmpeg are made when the tool is installed.
"""
import os
import shutil
import struct
import subprocess
import sys

from mutagen.apev2 import APEv2
from mutagen.id3 import (APIC, CHAP, COMM, CTOC, GEOB, ID3, PRIV, TALB, TCOM, TCON, TDOR, TDRC,
                         TIT2, TPE1, TRCK, TXXX, TYER, USLT, CTOCFlags)

# Silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz), for when ffmpeg is missing.
FRAMES = (b"\xff\xfb\x90\x00" + bytes(409) + b"\x55\xaa\x55\xaa") * 12


def png(n):
    return b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * n


def have(tool):
    return shutil.which(tool) is not None


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def base_audio(folder):
    """Real encoder output when ffmpeg is there, else the synthetic frames."""
    path = os.path.join(folder, ".base.mp3")
    if have("ffmpeg"):
        run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono",
            "-t", "0.5", "-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0",
            "-write_xing", "0", "-map_metadata", "-1", path)
        with open(path, "rb") as f:
            return f.read()
    return FRAMES


def id3v1(title, artist="Artist", track=5, genre=17):
    """An ID3v1.1 block with its slots padded with spaces, as several taggers write them."""
    def slot(text, size):
        data = text.encode("latin-1")[:size]
        return data + b" " * (size - len(data))
    return (b"TAG" + slot(title, 30) + slot(artist, 30) + slot("Album", 30) + b"1999" +
            slot("v1 comment", 28) + b"\x00" + bytes([track]) + bytes([genre]))


def lyrics3v2(text):
    lyr = text.encode("latin-1")
    body = b"LYRICSBEGIN" + b"IND00002" + b"10" + b"LYR" + b"%05d" % len(lyr) + lyr
    return body + b"%06d" % len(body) + b"LYRICS200"


def mutagen_file(path, audio, frames, version):
    with open(path, "wb") as f:
        f.write(audio)
    tags = ID3()
    for frame in frames:
        tags.add(frame)
    tags.save(path, v2_version=version, v1=0)


def rich_frames():
    return [
        TIT2(encoding=3, text=["Title"]),
        TPE1(encoding=3, text=["Artist A", "Artist B"]),
        TCOM(encoding=3, text=["Composer A", "Composer B"]),
        TALB(encoding=3, text=["Album"]),
        TRCK(encoding=3, text=["3/12"]),
        TDRC(encoding=3, text=["2003-05-12T20:15:30"]),
        TDOR(encoding=3, text=["1999-03"]),
        TCON(encoding=3, text=["(31)(17)Hard Trance"]),
        COMM(encoding=3, lang="eng", desc="", text=["A comment"]),
        COMM(encoding=0, lang="eng", desc="iTunNORM", text=[" 000001F4 00000204 00001C9E"]),
        APIC(encoding=3, mime="image/png", type=3, desc="cover", data=png(4)),
        USLT(encoding=3, lang="eng", desc="", text="First line\nSecond line"),
        TXXX(encoding=3, desc="REPLAYGAIN_TRACK_GAIN", text=["-6.54 dB"]),
        TXXX(encoding=3, desc="MusicBrainz Album Id", text=["0a1b2c3d-0000-4000-8000-000000000000"]),
        PRIV(owner="WM/MediaClassPrimaryID", data=bytes(range(16))),
        GEOB(encoding=3, mime="application/octet-stream", filename="data.bin", desc="blob",
             data=bytes(range(200))),
        CHAP(element_id="ch1", start_time=0, end_time=200, sub_frames=[TIT2(encoding=3, text=["Intro"])]),
        CHAP(element_id="ch2", start_time=200, end_time=500, sub_frames=[TIT2(encoding=3, text=["Main"])]),
        CTOC(element_id="toc", flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED,
             child_element_ids=["ch1", "ch2"], sub_frames=[TIT2(encoding=3, text=["Chapters"])]),
    ]


def make(folder):
    os.makedirs(folder, exist_ok=True)
    audio = base_audio(folder)
    made = []

    def out(name):
        made.append(name)
        return os.path.join(folder, name)

    # mutagen: every kind of frame listed above, in a v2.4 and a v2.3 tag
    mutagen_file(out("mutagen_v24_rich.mp3"), audio, rich_frames(), 4)
    v23 = [f for f in rich_frames() if f.FrameID not in ("TDRC", "TDOR")]
    v23 = [TCON(encoding=1, text=["(4)Eurodisco"]) if f.FrameID == "TCON" else f for f in v23]
    mutagen_file(out("mutagen_v23_rich.mp3"), audio, v23 + [TYER(encoding=0, text=["2003"])], 3)

    # APEv2, Lyrics3v2 and ID3v1 at the end, an ID3v2 tag at the start
    path = out("ape_lyrics3_v1.mp3")
    mutagen_file(path, audio, [TIT2(encoding=3, text=["Tagged"]), COMM(encoding=3, lang="eng", desc="", text=["c"])], 3)
    ape = APEv2()
    ape["REPLAYGAIN_TRACK_GAIN"] = "-6.54 dB"
    ape["Artist"] = "APE Artist"
    ape.save(path)
    with open(path, "ab") as f:
        f.write(lyrics3v2("[00:01]Some lyrics") + id3v1("With lyrics", genre=200))

    # two ID3v2 tags in a row, then audio and ID3v1
    first, second = os.path.join(folder, ".first.mp3"), os.path.join(folder, ".second.mp3")
    mutagen_file(first, b"", [TIT2(encoding=0, text=["First tag"])], 3)
    mutagen_file(second, b"", [TIT2(encoding=0, text=["Second tag"]), TPE1(encoding=0, text=["Stale"])], 3)
    with open(out("two_v2_tags.mp3"), "wb") as f:
        for part in (first, second):
            with open(part, "rb") as p:
                f.write(p.read())
        f.write(audio + id3v1("Two tags"))
    os.remove(first)
    os.remove(second)

    # zero padding far beyond the tag's declared size
    path = out("padding_beyond_size.mp3")
    mutagen_file(path, b"", [TIT2(encoding=0, text=["Padded"])], 3)
    with open(path, "ab") as f:
        f.write(bytes(32 * 1024) + audio)

    if have("id3v2"):
        path = out("id3v2_tool.mp3")
        with open(path, "wb") as f:
            f.write(audio)
        run("id3v2", "-a", "Artist", "-t", "Title", "-A", "Album", "-y", "1999", "-T", "3/10",
            "-g", "17", "-c", ":A comment:eng", path)
        run("id3v2", "--TXXX", "REPLAYGAIN_TRACK_GAIN:-3.2 dB", path)

    if have("eyeD3"):
        path = out("eyed3_v24.mp3")
        with open(path, "wb") as f:
            f.write(audio)
        cover = os.path.join(folder, ".cover.png")
        with open(cover, "wb") as f:
            f.write(png(3))
        run("eyeD3", "--quiet", "--to-v2.4", "-a", "Artist", "-t", "Title", "-A", "Album",
            "-n", "4", "-N", "11", "-G", "Electronic", "-c", "A comment",
            "--add-image", cover + ":FRONT_COVER",
            "--user-text-frame", "REPLAYGAIN_TRACK_GAIN:-1.5 dB", path)
        os.remove(cover)

    if have("kid3-cli"):
        # kid3-cli works on a folder: alone in one, the file is all it can touch.
        alone = os.path.join(folder, ".kid3")
        os.makedirs(alone)
        path = os.path.join(alone, "kid3_v23.mp3")
        with open(path, "wb") as f:
            f.write(audio)
        run("kid3-cli", "-c", "set title Title", "-c", "set artist Artist", "-c", "set album Album",
            "-c", "set genre (4)Eurodisco", "-c", "set comment 'A comment'", path)
        os.rename(path, out("kid3_v23.mp3"))
        os.rmdir(alone)

    if have("ffmpeg"):
        path = out("ffmpeg_v24.mp3")
        source = os.path.join(folder, ".base.mp3")
        run("ffmpeg", "-loglevel", "error", "-y", "-i", source, "-c", "copy", "-id3v2_version", "4",
            "-metadata", "title=Title", "-metadata", "artist=Artist", "-metadata", "genre=Eurodisco",
            "-metadata", "comment=A comment", "-write_xing", "0", path)

    base = os.path.join(folder, ".base.mp3")
    if os.path.exists(base):
        os.remove(base)
    return made


if __name__ == "__main__":
    for name in make(sys.argv[1]):
        print(name)
