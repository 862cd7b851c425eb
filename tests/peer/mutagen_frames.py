#!/usr/bin/python3
"""mutagen's side of the tag peer test.

  mutagen_frames.py make FOLDER   writes the fixtures that mutagen can write (one MP3 per case)
  mutagen_frames.py dump FILE     prints every frame mutagen reads, one per line, as
                                  key<TAB>content, sorted; the text encoding is left out
                                  (a v2.3 rewrite changes it on purpose) and several values
                                  are joined the way ID3v2.3 stores them
"""
import hashlib
import sys

from mutagen.id3 import (APIC, CHAP, COMM, CTOC, ID3, TALB, TCOM, TCON, TDOR, TDRC, TIPL, TIT2,
                         TMCL, TMOO, TPE1, TSOP, TXXX, USLT, WXXX, CTOCFlags)

# Several silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz).
AUDIO = (b"\xff\xfb\x90\x00" + bytes(409) + b"\x55\xaa\x55\xaa") * 12
PEOPLE = {"TPE1", "TCOM", "TOPE", "TEXT", "TOLY"}


def png(n):
    return b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * n


def fixtures():
    t = {}
    # a URL with a description, besides the user's own
    t["wxxx_described", 3] = [WXXX(encoding=0, desc="homepage", url="http://home.example/"),
                              WXXX(encoding=0, desc="userUrl", url="http://user.example/"),
                              TIT2(encoding=0, text=["Title"])]
    # iTunes' machine data is the only comment
    t["itunes_comments", 3] = [
        COMM(encoding=0, lang="eng", desc="iTunNORM", text=[" 000001F4 00000204 00001C9E"]),
        COMM(encoding=0, lang="eng", desc="iTunSMPB", text=[" 00000000 00000210 0000076C"]),
        COMM(encoding=0, lang="eng", desc="iTunPGAP", text=["0"]),
        COMM(encoding=0, lang="eng", desc="iTunes_CDDB_1", text=["8C0A7E0A+12345"]),
        TIT2(encoding=0, text=["Title"])]
    # chapters with their own frames, a picture among them
    t["chapters", 4] = [
        CHAP(element_id="ch1", start_time=0, end_time=5000, sub_frames=[
            TIT2(encoding=3, text=["Intro"]),
            APIC(encoding=3, mime="image/png", type=3, desc="chapter art", data=png(2))]),
        CHAP(element_id="ch2", start_time=5000, end_time=9000, sub_frames=[TIT2(encoding=3, text=["Two"])]),
        CTOC(element_id="toc", flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED,
             child_element_ids=["ch1", "ch2"], sub_frames=[TIT2(encoding=3, text=["Contents"])]),
        TIT2(encoding=3, text=["Title"])]
    # several values in one frame; v2.4's people lists
    t["multi_value", 4] = [TCOM(encoding=3, text=["Composer A", "Composer B"]),
                           TIPL(encoding=3, people=[["producer", "P"], ["mix", "M"]]),
                           TMCL(encoding=3, people=[["guitar", "G"], ["drums", "D"]]),
                           TPE1(encoding=3, text=["Artist A", "Artist B"]),
                           TALB(encoding=3, text=["Album", "Second"]),
                           TCON(encoding=3, text=["17", "(Live)"]),
                           TIT2(encoding=3, text=["Title"])]
    # UTF-8 everywhere
    t["utf8", 4] = [TXXX(encoding=3, desc="情绪", text=["平静"]),
                    COMM(encoding=3, lang="eng", desc="说明", text=["描述文字"]),
                    COMM(encoding=3, lang="eng", desc="", text=["评论"]),
                    USLT(encoding=3, lang="chi", desc="歌词", text="第一行\n第二行"),
                    APIC(encoding=3, mime="image/png", type=3, desc="封面", data=png(3)),
                    TSOP(encoding=3, text=["排序"]),
                    TMOO(encoding=3, text=["Mood é"]),
                    TIT2(encoding=3, text=["标题"])]
    # a timestamp with month, day and time; an original release date
    t["timestamp", 4] = [TDRC(encoding=3, text=["2003-05-12T20:15"]),
                         TDOR(encoding=3, text=["1999-01-01"]),
                         TIT2(encoding=3, text=["Title"])]
    return t


def make(folder):
    for (name, version), frames in fixtures().items():
        path = "%s/%s.mp3" % (folder, name)
        with open(path, "wb") as f:
            f.write(AUDIO)
        tags = ID3()
        for frame in frames:
            tags.add(frame)
        tags.save(path, v2_version=version)


def content(frame):
    parts = []
    for field in frame._framespec + frame._optionalspec:
        name = field.name
        if name == "encoding" or not hasattr(frame, name):
            continue
        value = getattr(frame, name)
        if name == "sub_frames":
            value = "[" + "; ".join(k + "=" + content(v) for k, v in sorted(value.items())) + "]"
        elif isinstance(value, bytes):
            value = "%d bytes %s" % (len(value), hashlib.sha1(value).hexdigest()[:12])
        elif name == "text" and frame.FrameID == "TCON":
            # genres, as mutagen resolves them: "17" and "(17)" are both Rock
            value = "\\0".join(frame.genres)
        elif isinstance(value, list):
            sep = "/" if frame.FrameID in PEOPLE else "\\0"
            value = sep.join(str(v) for v in value)
        parts.append("%s=%s" % (name, value))
    return ", ".join(parts)


def dump(path):
    tags = ID3(path)
    for key, frame in sorted(tags.items()):
        print("%s\t%s" % (key, content(frame)))


if __name__ == "__main__":
    {"make": make, "dump": dump}[sys.argv[1]](sys.argv[2])
