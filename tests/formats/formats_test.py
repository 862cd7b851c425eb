#!/usr/bin/python3
"""The tags of every TagLib format through the command line, checked against mutagen.

  formats_test.py CLI      CLI is the built tavrel-quillon-cli

Makes the files with make_formats.py (ffmpeg and mutagen) in a temporary folder, then:
  - tags show --json reads the format's name and the seven fields of each file;
  - preview --tags names each file from them (with its own extension), and an untagged
    file gets no name;
  - tags set changes the given fields only: mutagen finds every other item, the picture
    and the decoded audio as they were, and a field given as "X; Y" holds two values;
  - tags remove takes the fields and leaves the picture and the audio;
  - a file with a second hard link, a file of another owner (when run as root),
    --v1 on a FLAC file and an M4A whose padding atom runs past its parent are refused,
    the file unchanged.
Exits 77 (skipped) when mutagen or ffmpeg is missing.
"""
import hashlib
import json

import os
import shutil
import struct
import subprocess
import sys
import tempfile

try:
    import mutagen
    import mutagen.apev2
    import mutagen.dsf
    import mutagen.id3
except ImportError:
    print("python3-mutagen is not installed (setup.sh installs it)")
    sys.exit(77)
if not shutil.which("ffmpeg"):
    print("ffmpeg is not installed (setup.sh installs it)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_formats  # noqa: E402

CLI = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*args, user=None):
    return subprocess.run([CLI, *args], capture_output=True, text=True, user=user, group=user,
                          env=dict(os.environ, XDG_STATE_HOME=STATE, XDG_CONFIG_HOME=STATE))


def show(path):
    result = run("tags", "show", "--json", path)
    check(result.returncode == 0, f"tags show {path}: {result.stderr}")
    return json.loads(result.stdout)[0] if result.returncode == 0 else {}


def audio_md5(path):
    """The decoded audio, or the bytes before the APE tag where ffmpeg cannot decode."""
    if path.endswith((".ape", ".mpc")):
        with open(path, "rb") as f:
            data = f.read()
        end = data.find(b"APETAGEX")
        return hashlib.md5(data[:end if end >= 0 else len(data)]).hexdigest()
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"],
                            capture_output=True, text=True, check=True)
    return result.stdout.strip()


def items(path):
    """Every item mutagen reads, as comparable text, and the pictures' bytes apart."""
    if path.endswith((".ape", ".mpc")):
        try:
            f = mutagen.apev2.APEv2(path)
        except mutagen.apev2.APENoHeaderError:
            return {}, []
    else:
        f = mutagen.File(path)
    tags = f.tags if hasattr(f, "tags") else f
    if tags is None:
        return {}, sorted(hashlib.md5(p.data).hexdigest() for p in getattr(f, "pictures", []))
    out, pictures = {}, []
    for key in tags.keys():
        value = tags[key]
        values = value if isinstance(value, list) else [value]
        texts = []
        for v in values:
            data = getattr(v, "data", None)
            if isinstance(data, bytes) and len(data) > 200:
                pictures.append(hashlib.md5(data).hexdigest())
            elif isinstance(v, bytes) and len(v) > 200:
                pictures.append(hashlib.md5(v).hexdigest())
            elif key.lower() == "metadata_block_picture":
                pictures.append(hashlib.md5(v.encode()).hexdigest())
            elif isinstance(v, mutagen.apev2.APEBinaryValue):
                pictures.append(hashlib.md5(bytes(v)).hexdigest())
            elif isinstance(getattr(v, "text", None), list):
                texts += [str(t) for t in v.text if str(t)]  # an ID3 frame's values
            elif isinstance(v, mutagen.apev2.APETextValue):
                texts += [t for t in v if t]
            elif str(v):
                texts.append(str(v))  # an empty text is no item (WMA's empty descriptions)
        if texts:
            out[key.lower() if not key.startswith(("TXXX", "COMM")) else key] = texts
    if hasattr(f, "pictures"):
        pictures += [hashlib.md5(p.data).hexdigest() for p in f.pictures]
    return out, sorted(pictures)


# The key each format's tag gives a field in mutagen, lower case.
TITLE_KEYS = {"title", "\xa9nam", "tit2"}
ARTIST_KEYS = {"artist", "\xa9art", "tpe1", "author"}
FIELD_KEYS = TITLE_KEYS | ARTIST_KEYS | {
    "album", "\xa9alb", "talb", "wm/albumtitle", "date", "year", "\xa9day", "tdrc", "wm/year",
    "tracknumber", "track", "trkn", "trck", "wm/tracknumber", "genre", "\xa9gen", "tcon", "wm/genre",
    "comment", "\xa9cmt", "description", "COMM::eng"}


def values_of(found, keys):
    for key in found:
        if key.lower() in keys or key in keys:
            return found[key]
    return None


def check_adts(folder):
    """An ADTS AAC stream carries ID3 as an MP3 does and is read and written by the same
    code; an MP4 file named ".aac" is still an MP4 file."""
    adts = os.path.join(folder, "adts")
    os.makedirs(adts)
    made = make_formats.make_adts(adts)
    path = os.path.join(adts, "song.aac")
    shown = show(path)
    check(shown.get("format") == "AAC", f"song.aac: format {shown.get('format')}")
    check((shown.get("v2") or {}).get("title") == make_formats.EXPECTED["title"], f"song.aac: read {shown}")
    check(show(os.path.join(adts, "mp4.aac")).get("format") == made["mp4.aac"], "mp4.aac: not MP4")
    before = mutagen.id3.ID3(path)
    audio = audio_md5(path)
    result = run("tags", "set", path, "--title", "New Title")
    check(result.returncode == 0, f"song.aac: tags set failed: {result.stderr}")
    after = mutagen.id3.ID3(path)
    check(str(after["TIT2"]) == "New Title", f"song.aac: title {after.get('TIT2')}")
    for frame in ("TPE1", "TALB", "TCOM", "COMM::eng"):
        check(str(after.get(frame)) == str(before.get(frame)), f"song.aac: {frame} changed")
    check(after.getall("APIC")[0].data == make_formats.PICTURE, "song.aac: picture changed")
    check(audio_md5(path) == audio, "song.aac: audio changed")
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", path],
                           capture_output=True, text=True)
    check(probe.stdout.strip() == "aac", f"song.aac: ffprobe sees {probe.stdout.strip()}")
    result = run("tags", "remove", "--v2", path)
    check(result.returncode == 0 and show(path).get("v2") is None, f"song.aac: remove {result.stderr}")
    check(audio_md5(path) == audio, "song.aac: audio changed by removal")


def last_child(data, path):
    """The offset of the last child atom of the atom reached by the types in `path` from
    the file's top level ('meta' children follow its version and flags), or None."""
    start, end = 0, len(data)
    for depth, kind in enumerate(path):
        at, found = start, None
        while at + 8 <= end:
            size, name = struct.unpack(">I4s", bytes(data[at:at + 8]))
            if size < 8:
                return None
            if name == kind:
                found = at, at + size
            at += size
        if found is None:
            return None
        start, end = found[0] + 8 + (4 if kind == b"meta" else 0), found[1]
    at, last = start, None
    while at + 8 <= end:
        size = struct.unpack(">I", bytes(data[at:at + 4]))[0]
        if size < 8:
            return None
        last, at = at, at + size
    return last


def check_dsf(folder):
    """A DSF file keeps its ID3v2 tag at its end, where its header points: a write keeps the
    audio and the other frames, and the header's size and pointer follow the new tag."""
    dsf = os.path.join(folder, "dsf")
    os.makedirs(os.path.join(dsf, "bare"))
    path = make_formats.make_dsf(dsf)
    audio = make_formats.dsf_bytes()[28:]

    def layout(p):
        with open(p, "rb") as f:
            data = f.read()
        total, pointer = struct.unpack("<QQ", data[12:28])
        return data, total, pointer

    shown = show(path)
    check(shown.get("format") == "DSF", f"song.dsf: format {shown.get('format')}")
    check((shown.get("v2") or {}).get("title") == make_formats.EXPECTED["title"], f"song.dsf: read {shown}")
    before = mutagen.dsf.DSF(path).tags
    result = run("tags", "set", path, "--title", "New Title")
    check(result.returncode == 0, f"song.dsf: tags set failed: {result.stderr}")
    after = mutagen.dsf.DSF(path).tags
    check(str(after["TIT2"]) == "New Title", f"song.dsf: title {after.get('TIT2')}")
    for frame in ("TPE1", "TALB", "TCOM", "COMM::eng"):
        check(str(after.get(frame)) == str(before.get(frame)), f"song.dsf: {frame} changed")
    check(after.getall("APIC")[0].data == make_formats.PICTURE, "song.dsf: picture changed")
    data, total, pointer = layout(path)
    check(data[28:28 + len(audio)] == audio, "song.dsf: audio changed")
    check(total == len(data) and pointer == 28 + len(audio), f"song.dsf: header {total} {pointer} of {len(data)}")

    result = run("tags", "set", path, "--v1", "--title", "X")
    check(result.returncode == 2, f"song.dsf --v1: {result.returncode} {result.stderr}")
    result = run("tags", "remove", path)
    check(result.returncode == 0 and show(path).get("v2") is None, f"song.dsf: remove {result.stderr}")
    data, total, pointer = layout(path)
    check(data == make_formats.dsf_bytes(), "song.dsf: not the untagged file after removal")

    bare = make_formats.make_dsf(os.path.join(dsf, "bare"), bare=True)
    result = run("tags", "set", bare, "--title", "New Title", "--artist", "X; Y")
    check(result.returncode == 0, f"bare.dsf: tags set failed: {result.stderr}")
    tags = mutagen.dsf.DSF(bare).tags
    check(tags is not None and str(tags["TIT2"]) == "New Title", f"bare.dsf: {tags}")
    data, total, pointer = layout(bare)
    check(data[28:28 + len(audio)] == audio and total == len(data) and pointer == 28 + len(audio),
          f"bare.dsf: layout {total} {pointer} of {len(data)}")


def main():
    folder = tempfile.mkdtemp(prefix="tq-formats-")
    global STATE
    STATE = os.path.join(folder, ".state")
    try:
        tagged = os.path.join(folder, "tagged")
        bare = os.path.join(folder, "bare")
        os.makedirs(tagged)
        os.makedirs(bare)
        formats = make_formats.make(tagged)
        make_formats.make(bare, bare=True)

        # Formats x fields, as read.
        for name, format_name in formats.items():
            shown = show(os.path.join(tagged, name))
            check(shown.get("format") == format_name, f"{name}: format {shown.get('format')} != {format_name}")
            expected = make_formats.EXPECTED_BY_FORMAT.get(format_name, make_formats.EXPECTED)
            check(shown.get("tag") == expected, f"{name}: read {shown.get('tag')}")
            empty = show(os.path.join(bare, name))
            check(empty.get("format") == format_name and empty.get("tag") is None,
                  f"{name} without a tag: {empty}")

        # Names from the tags; a file without one is marked and keeps no new name.
        result = run("preview", "--tags", "#1 - #2 #5", tagged, bare)
        rows = [line.split("\t") for line in result.stdout.splitlines() if "\t" in line]
        for name in formats:
            ext = name.rsplit(".", 1)[1]
            named = [r for r in rows if r[0] == name and r[1]]
            artist = make_formats.EXPECTED_BY_FORMAT.get(formats[name], make_formats.EXPECTED)["artist"]
            check([r[1] for r in named] == [f"{artist} - Song Title é 2021.{ext}"],
                  f"{name}: named {named}")
            unnamed = [r for r in rows if r[0] == name and not r[1]]
            check(len(unnamed) == 1, f"{name} untagged: {unnamed}")

        # FLAC in Ogg is read but never written (TagLib would leave its comment unreadable):
        # the write is refused and the file stays byte for byte.
        path = os.path.join(folder, "w-song.oga")
        shutil.copy(os.path.join(tagged, "song.oga"), path)
        with open(path, "rb") as f:
            original = f.read()
        result = run("tags", "set", path, "--title", "New Title")
        check(result.returncode == 1 and "无法安全写入" in result.stderr, f"song.oga: {result.returncode} {result.stderr}")
        with open(path, "rb") as f:
            check(f.read() == original, "song.oga: changed by a refused write")

        # An M4A whose padding atom beside the tag claims more than its parent holds (a
        # damaged file): TagLib would pad the tag out to the claimed 1.8 GB. It is read,
        # and its write refused at once, the file byte for byte as it was.
        path = os.path.join(folder, "w-damaged.m4a")
        with open(os.path.join(tagged, "song.m4a"), "rb") as f:
            data = bytearray(f.read())
        padding = last_child(data, [b"moov", b"udta", b"meta"])
        check(padding is not None and data[padding + 4:padding + 8] == b"free", f"song.m4a: no padding atom {padding}")
        if padding is not None:
            data[padding:padding + 4] = struct.pack(">I", 0x70000000)
            with open(path, "wb") as f:
                f.write(data)
            check(show(path).get("tag") is not None, "damaged.m4a: not read")
            result = run("tags", "set", path, "--title", "New Title")
            check(result.returncode == 1 and "无法安全写入" in result.stderr,
                  f"damaged.m4a: {result.returncode} {result.stderr}")
            with open(path, "rb") as f:
                check(f.read() == data, "damaged.m4a: changed by a refused write")

        # A write of two fields: every other item, the pictures and the audio stay.
        for name in (n for n in formats if formats[n] != "OGG FLAC"):
            path = os.path.join(folder, "w-" + name)
            shutil.copy(os.path.join(tagged, name), path)
            before_items, before_pictures = items(path)
            before_audio = audio_md5(path)
            result = run("tags", "set", path, "--title", "New Title", "--artist", "X; Y")
            check(result.returncode == 0, f"{name}: tags set failed: {result.stderr}")
            after_items, after_pictures = items(path)
            check(values_of(after_items, TITLE_KEYS) == ["New Title"], f"{name}: title {after_items}")
            # A WMA file keeps one artist text, written as given.
            artists = ["X; Y"] if name.endswith(".wma") else ["X", "Y"]
            check(values_of(after_items, ARTIST_KEYS) == artists, f"{name}: artist {after_items}")
            rest_before = {k: v for k, v in before_items.items() if k.lower() not in TITLE_KEYS | ARTIST_KEYS}
            rest_after = {k: v for k, v in after_items.items() if k.lower() not in TITLE_KEYS | ARTIST_KEYS}
            check(rest_before == rest_after, f"{name}: other items {rest_before} -> {rest_after}")
            check(before_pictures and before_pictures == after_pictures or name.endswith(".wma") and
                  before_pictures == after_pictures, f"{name}: pictures {before_pictures} -> {after_pictures}")
            check(before_audio == audio_md5(path), f"{name}: audio changed")
            shown = show(path)
            check((shown.get("tag") or {}).get("artist") == "X; Y", f"{name}: reads back {shown}")
            leftovers = [f for f in os.listdir(folder) if ".tq-" in f]
            check(not leftovers, f"{name}: temporary files left {leftovers}")

            # Removal: the fields go, the picture and the audio stay.
            result = run("tags", "remove", path)
            check(result.returncode == 0, f"{name}: tags remove failed: {result.stderr}")
            after_items, after_pictures = items(path)
            check(not any(k.lower() in FIELD_KEYS or k in FIELD_KEYS for k in after_items),
                  f"{name}: left after removal {after_items}")
            check(after_pictures == before_pictures, f"{name}: pictures after removal {after_pictures}")
            check(before_audio == audio_md5(path), f"{name}: audio changed by removal")
            check(show(path).get("tag") is None, f"{name}: still shows a tag")

        check_adts(folder)
        check_dsf(folder)

        # Refusals: the file stays byte for byte.
        source = os.path.join(tagged, "song.flac")
        path = os.path.join(folder, "linked.flac")
        shutil.copy(source, path)
        os.link(path, os.path.join(folder, "other-name.flac"))
        with open(path, "rb") as f:
            original = f.read()
        result = run("tags", "set", path, "--title", "X")
        check(result.returncode == 1 and "硬链接" in result.stderr, f"hard link: {result.returncode} {result.stderr}")
        with open(path, "rb") as f:
            check(f.read() == original, "hard link: file changed")

        result = run("tags", "set", source, "--v1", "--title", "X")
        check(result.returncode == 2, f"--v1 on FLAC: {result.returncode} {result.stderr}")

        if os.geteuid() == 0:
            shared = os.path.join(folder, "shared")
            os.makedirs(shared)
            os.chmod(shared, 0o777)
            path = os.path.join(shared, "song.m4a")
            shutil.copy(os.path.join(tagged, "song.m4a"), path)
            os.chmod(path, 0o666)
            with open(path, "rb") as f:
                original = f.read()
            os.chmod(folder, 0o755)
            result = run("tags", "set", path, "--title", "X", user=65534)
            check(result.returncode == 1 and "所有者" in result.stderr,
                  f"another owner: {result.returncode} {result.stderr}")
            with open(path, "rb") as f:
                check(f.read() == original, "another owner: file changed")
            check(os.stat(path).st_uid == 0, "another owner: owner changed")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
