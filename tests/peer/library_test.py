#!/usr/bin/python3
"""Edits of a library written by other taggers change only what was edited.

  library_test.py CLI TAGLIB_FRAMES   CLI is the built tavrel-quillon-cli, TAGLIB_FRAMES the
                                      lister of TagLib's frames built beside the tests

Builds the library with make_library.py in a temporary folder; then for each file and
each write kind (one ID3v1 field, remove ID3v1, remove ID3v2, one ID3v2 field) runs the
command line on a copy and compares what mutagen reads before and after: the full ID3v2
frame list (with encodings and the tag version), the APEv2 items, the ID3v1 block. Only
what the write is about may differ, and the audio bytes must be identical. Exits 77
(skipped) when mutagen is missing.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from mutagen.apev2 import APEv2, APENoHeaderError
    from mutagen.id3 import ID3, ID3NoHeaderError
except ImportError:
    print("python3-mutagen is not installed (setup.sh installs it)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_library  # noqa: E402

def v2_frames(path):
    """(version, {key: description}) as mutagen reads the tag at the start; None without one."""
    try:
        tags = ID3(path, load_v1=False)
    except ID3NoHeaderError:
        return None
    frames = {}
    for key, frame in tags.items():
        text = repr(frame)
        frames[key] = text if len(text) < 160 else text[:120] + " sha1=" + hashlib.sha1(text.encode()).hexdigest()
    return tags.version, frames


def ape_items(path):
    try:
        return {k: str(v) for k, v in APEv2(path).items()}
    except APENoHeaderError:
        return None


def v1_block(data):
    return data[-128:] if len(data) >= 128 and data[-128:-125] == b"TAG" else None


def audio_of(data):
    """The bytes between the leading ID3v2 tags (with zero padding) and the tags at the end."""
    start = 0
    while data[start:start + 3] == b"ID3" and len(data) >= start + 10:
        size = 0
        for b in data[start + 6:start + 10]:
            size = (size << 7) | (b & 0x7F)
        start += 10 + size + (10 if data[start + 5] & 0x10 else 0)
        while start < len(data) and data[start] == 0:
            start += 1
    end = len(data)
    if v1_block(data):
        end -= 128
    if data[end - 9:end] == b"LYRICS200":
        end -= int(data[end - 15:end - 9]) + 15
    if data[end - 32:end - 24] == b"APETAGEX":
        size = int.from_bytes(data[end - 20:end - 16], "little")
        flags = int.from_bytes(data[end - 12:end - 8], "little")
        end -= size + (32 if flags & 0x80000000 else 0)
    return data[start:end]


TAGLIB_FRAMES = None  # the lister built beside the tests (taglib_frames.cpp)


def taglib_frames(path):
    """(version line, {ID#n: text and hash}) as TagLib reads the tag; None without one."""
    out = subprocess.run([TAGLIB_FRAMES, path], capture_output=True, text=True, errors="replace")
    lines = out.stdout.splitlines()
    if out.returncode != 0 or not lines or lines[0] == "none":
        return None
    frames, seen = {}, {}
    for line in lines[1:]:
        frame_id = line.split("\t", 1)[0]
        seen[frame_id] = seen.get(frame_id, 0) + 1
        frames["%s#%d" % (frame_id, seen[frame_id])] = line
    return lines[0], frames


def state(path):
    with open(path, "rb") as f:
        data = f.read()
    return {"v2": v2_frames(path), "taglib": taglib_frames(path), "ape": ape_items(path),
            "v1": v1_block(data), "audio": audio_of(data)}


def diff_frames(before, after):
    """Keys whose frames differ, and whether the version changed."""
    if before is None or after is None:
        return None
    (v0, f0), (v1, f1) = before, after
    keys = {k for k in set(f0) | set(f1) if f0.get(k) != f1.get(k)}
    return keys, v0 != v1


def v1_slots_changed(before, after):
    if before is None or after is None:
        return None
    slots = {"title": (3, 33), "artist": (33, 63), "album": (63, 93), "year": (93, 97),
             "comment": (97, 125), "track": (125, 127), "genre": (127, 128)}
    return {name for name, (a, b) in slots.items() if before[a:b] != after[a:b]}


class Checker:
    def __init__(self, cli, work):
        self.cli, self.work, self.failures, self.checks = cli, work, [], 0

    def fail(self, name, kind, text):
        self.failures.append("%s [%s]: %s" % (name, kind, text))

    def expect(self, name, kind, ok, text):
        self.checks += 1
        if not ok:
            self.fail(name, kind, text)

    def run_cli(self, args):
        return subprocess.run([self.cli] + args, capture_output=True, text=True,
                              env=dict(os.environ, XDG_STATE_HOME=self.work, HOME=self.work))

    def copy(self, source, kind):
        path = os.path.join(self.work, kind + "-" + os.path.basename(source))
        shutil.copyfile(source, path)
        return path

    def check_file(self, source):
        name = os.path.basename(source)
        before = state(source)
        has_lyrics = before["v1"] is not None and open(source, "rb").read()[-137:-128] == b"LYRICS200"

        # one ID3v1 field
        path = self.copy(source, "v1title")
        r = self.run_cli(["tags", "set", path, "--v1", "--title", "X"])
        after = state(path)
        self.expect(name, "v1 title", r.returncode == 0, "exit %d: %s" % (r.returncode, r.stderr))
        self.expect(name, "v1 title", after["v2"] == before["v2"], "ID3v2 frames changed")
        self.expect(name, "v1 title", after["taglib"] == before["taglib"], "TagLib's ID3v2 frames changed")
        self.expect(name, "v1 title", after["ape"] == before["ape"], "APEv2 items changed")
        if before["v1"] is not None:
            changed = v1_slots_changed(before["v1"], after["v1"])
            self.expect(name, "v1 title", changed == {"title"}, "ID3v1 slots changed: %s" % changed)
        self.expect(name, "v1 title", after["audio"] == before["audio"], "audio bytes changed")

        # remove ID3v1 (with a Lyrics3 block before it, refused unless asked for)
        if has_lyrics:
            path = self.copy(source, "v1refused")
            r = self.run_cli(["tags", "remove", path, "--v1"])
            with open(source, "rb") as a, open(path, "rb") as b:
                same = a.read() == b.read()
            self.expect(name, "remove v1", r.returncode == 1 and same, "not refused, or the file changed")
        path = self.copy(source, "v1remove")
        r = self.run_cli(["tags", "remove", path, "--v1"] + (["--with-lyrics3"] if has_lyrics else []))
        after = state(path)
        self.expect(name, "remove v1", r.returncode == 0, "exit %d: %s" % (r.returncode, r.stderr))
        self.expect(name, "remove v1", after["v1"] is None, "ID3v1 still there")
        self.expect(name, "remove v1", after["v2"] == before["v2"], "ID3v2 frames changed")
        self.expect(name, "remove v1", after["taglib"] == before["taglib"], "TagLib's ID3v2 frames changed")
        self.expect(name, "remove v1", after["ape"] == before["ape"], "APEv2 items changed or lost")
        self.expect(name, "remove v1", after["audio"] == before["audio"], "audio bytes changed")

        # remove ID3v2: every tag at the start goes
        path = self.copy(source, "v2remove")
        r = self.run_cli(["tags", "remove", path, "--v2"])
        after = state(path)
        self.expect(name, "remove v2", r.returncode == 0, "exit %d: %s" % (r.returncode, r.stderr))
        self.expect(name, "remove v2", after["v2"] is None, "an ID3v2 tag is still read: %s" % (after["v2"],))
        self.expect(name, "remove v2", after["taglib"] is None, "TagLib still reads an ID3v2 tag")
        with open(path, "rb") as f:
            head = f.read(4)
        self.expect(name, "remove v2", head[:1] == b"\xff", "the file does not start with audio: %r" % head)
        self.expect(name, "remove v2", after["v1"] == before["v1"], "ID3v1 changed")
        self.expect(name, "remove v2", after["ape"] == before["ape"], "APEv2 items changed")
        self.expect(name, "remove v2", after["audio"] == before["audio"], "audio bytes changed")

        # one ID3v2 field
        if before["v2"] is not None:
            path = self.copy(source, "v2title")
            r = self.run_cli(["tags", "set", path, "--v2", "--title", "X"])
            after = state(path)
            self.expect(name, "v2 title", r.returncode == 0, "exit %d: %s" % (r.returncode, r.stderr))
            self.expect(name, "v2 title", after["v1"] == before["v1"], "ID3v1 changed")
            self.expect(name, "v2 title", after["ape"] == before["ape"], "APEv2 items changed")
            self.expect(name, "v2 title", after["audio"] == before["audio"], "audio bytes changed")
            # The title frame is replaced; every other frame and the tag's version stay.
            keys, version = diff_frames(before["v2"], after["v2"])
            self.expect(name, "v2 title", keys == {"TIT2"} and not version,
                        "frames changed: %s%s" % (sorted(keys), ", version changed" if version else ""))
            keys, version = diff_frames(before["taglib"], after["taglib"])
            self.expect(name, "v2 title", keys == {"TIT2#1"} and not version,
                        "TagLib's frames changed: %s%s" % (sorted(keys), ", version changed" if version else ""))


def main():
    global TAGLIB_FRAMES
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    cli = os.path.abspath(sys.argv[1])
    TAGLIB_FRAMES = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="tq-library-") as work:
        library = os.path.join(work, "library")
        names = make_library.make(library)
        checker = Checker(cli, work)
        for name in names:
            checker.check_file(os.path.join(library, name))
        for failure in checker.failures:
            print("FAIL " + failure)
        print("%d files, %d checks, %d failed" % (len(names), checker.checks, len(checker.failures)))
        return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
