#!/usr/bin/env python3
"""Writes the game's music: the module sources for musc and the list of the
samples they play.

    genmusic.py <content folder>

Into content/audio: "samples.txt", the samples' WAVs as sox or espeak-ng make
them at build time (cmake/ContentAssets.cmake), and one module source a
piece of music: the title, each room, the night, the mini-games and the
nanny's advice. The modules share one folder of samples ("/audio/<n>.sfx",
numbers 0..127), so every module has numbers of its own. Run it again after
changing a tune below and commit the output.
"""
import os
import sys

HEADER = "# Written by tools/gamefixtures/genmusic.py.\n"

# The samples' WAVs, made at 8363 Hz, the rate a sample plays C-4 at: the
# looping waves are one cycle of 32 frames (C-4), the others a note of C-4.
# (name, kind, arguments): "synth" takes sox synth arguments, "say" an
# espeak-ng voice and words.
WAVS = [
    ("square32", "synth", "32s square 261.34"),
    ("sine32", "synth", "32s sine 261.34"),
    ("triangle32", "synth", "32s triangle 261.34"),
    ("pluck", "synth", "0.8 pluck 261.63 fade q 0 0.8 0.7"),
    ("bell", "synth", "1.5 sine 261.63 fade q 0 1.5 1.45"),
    ("bubble", "synth", "0.2 sine 200-500 fade q 0.01 0.2 0.15"),
    ("kick", "synth", "0.15 sine 120-40 fade q 0 0.15 0.12"),
    ("hat", "synth", "0.05 whitenoise fade q 0 0.05 0.045 vol 0.4"),
    ("lala", "say", "en+f2 la"),
]

# An instrument of a module: (name, sample number, WAV, sfxc options,
# instrument lines).
LOOP = "--loop forward"


def inst(name, number, wav, options, *lines):
    return (name, number, wav, options, lines)


def lead(name, number, wav, volume=40):
    return inst(name, number, wav, f"{LOOP} --volume {volume}",
                "volume-envelope 0:0 2:64 12:40 40:24 sustain 3", "fadeout 512")


def pad(name, number, wav, volume=32):
    return inst(name, number, wav, f"{LOOP} --volume {volume}",
                "volume-envelope 0:0 8:48 48:40 sustain 2", "fadeout 256", "vibrato 4 6")


def bass(name, number, wav, volume=40):
    return inst(name, number, wav, f"{LOOP} --volume {volume}", "volume-envelope 0:64 6:40 24:0")


def once(name, number, wav, volume=48):
    return inst(name, number, wav, f"--volume {volume}")


# A tune: pattern rows as text, one string a channel, a word a row: a note
# ("C-4", "F#3"), "." (nothing) or "^" (key off); the instrument of a
# channel is its name in CHANNELS.
class Tune:
    def __init__(self, name, what, speed, tempo, instruments, channels, patterns, orders, volume=48):
        self.name, self.what = name, what
        self.speed, self.tempo, self.volume = speed, tempo, volume
        self.instruments, self.channels = instruments, channels
        self.patterns, self.orders = patterns, orders


NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]


def note_word(note):
    """A sharp as musc's note number ('#' starts a comment in a source):
    C-0 is 1."""
    if "#" not in note:
        return note
    return f"n{int(note[2]) * 12 + NOTE_NAMES.index(note[:2]) + 1}"


def module_source(t):
    out = [HEADER.rstrip("\n"), f"# {t.what}"]
    out += [f"channels {len(t.channels)}", f"speed {t.speed}", f"tempo {t.tempo}", f"volume {t.volume}"]
    for name, number, wav, options, _ in t.instruments:
        out.append(f"sample {number} {wav}.wav {options}".rstrip())
    for name, number, wav, options, lines in t.instruments:
        out.append(f"instrument {name}")
        out.append(f"  map {number}")
        out += ["  " + line for line in lines]
    for pname, voices in t.patterns:
        rows = [v.split() for v in voices]
        count = max(len(r) for r in rows)
        out.append(f"pattern {pname} {count}")
        for row in range(count):
            entries = []
            for ch, words in enumerate(rows):
                w = words[row] if row < len(words) else "."
                if w == ".":
                    continue
                entries.append(f"{ch} off" if w == "^" else f"{ch} {note_word(w)} i{t.channels[ch]}")
            if entries:
                out.append(f"  row {row} | " + " | ".join(entries))
    out.append("orders " + " ".join(t.orders))
    return "\n".join(out) + "\n"


def bars(*notes):
    """Row text from notes given with their length in rows: "C-4:4 E-4:4"."""
    words = []
    for n in " ".join(notes).split():
        note, _, length = n.partition(":")
        words.append(note)
        words += ["."] * (int(length or 1) - 1)
    return " ".join(words)


DRUMS = bars("C-4:4 .:4 C-4:4 .:4") + " " + bars("C-4:4 .:4 C-4:4 C-4:2 C-4:2")
HATS = " ".join(["C-4 ."] * 16)

TUNES = [
    Tune("M_title", "The title: a bright theme, looping.", 6, 120,
         [lead("lead", 0, "square32", 36), pad("pad", 1, "triangle32"), once("pluck", 2, "pluck", 40),
          once("kick", 3, "kick", 56)],
         ["lead", "pad", "pluck", "kick"],
         [("a", [bars("C-5:4 E-5:4 G-5:4 E-5:4 F-5:4 A-5:4 G-5:8"),
                 bars("C-4:16 F-4:8 G-4:8"),
                 bars("C-3:8 G-3:8 F-3:8 G-3:8"),
                 DRUMS]),
          ("b", [bars("A-5:4 G-5:4 F-5:4 E-5:4 D-5:4 E-5:4 C-5:6 ^:2"),
                 bars("F-4:16 C-4:16"),
                 bars("F-3:8 C-3:8 G-3:8 C-3:8"),
                 DRUMS])],
         ["a", "b", "a", "b"]),
    Tune("M_romper", "The romper room: a playful tune, looping.", 7, 110,
         [lead("lead", 4, "square32", 30), bass("bass", 5, "triangle32", 48), once("hat", 6, "hat", 32)],
         ["lead", "bass", "hat"],
         [("a", [bars("C-5:2 D-5:2 E-5:2 C-5:2 G-5:4 E-5:4 F-5:2 E-5:2 D-5:2 C-5:2 D-5:8"),
                 bars("C-3:4 G-2:4 C-3:4 G-2:4 F-2:4 C-3:4 G-2:4 B-2:4"),
                 HATS]),
          ("b", [bars("E-5:2 F-5:2 G-5:2 E-5:2 C-6:4 A-5:4 G-5:2 F-5:2 E-5:2 D-5:2 C-5:6 ^:2"),
                 bars("C-3:4 E-3:4 A-2:4 E-3:4 F-2:4 G-2:4 C-3:8"),
                 HATS])],
         ["a", "b"]),
    Tune("M_bedroom", "The bedroom: a slow, soft waltz, looping.", 8, 96,
         [pad("pad", 7, "sine32", 36), once("bell", 8, "bell", 28)],
         ["pad", "bell"],
         [("a", [bars("E-5:6 D-5:3 C-5:3 D-5:6 G-4:6 C-5:6 E-5:3 D-5:3 C-5:12"),
                 bars("C-4:6 .:6 G-3:6 .:6 A-3:6 .:6 C-4:12")])],
         ["a"]),
    Tune("M_bathroom", "The bathroom: a bubbly tune, looping.", 6, 118,
         [lead("lead", 9, "triangle32", 40), once("bubble", 10, "bubble", 36)],
         ["lead", "bubble"],
         [("a", [bars("G-4:2 A-4:2 B-4:2 D-5:2 B-4:4 G-4:4 A-4:2 B-4:2 A-4:2 G-4:2 E-4:8"),
                 bars("C-4:3 G-4:5 E-4:3 C-5:5 C-4:3 G-4:5 A-4:3 E-4:5")])],
         ["a"]),
    Tune("M_kitchen", "The kitchen: a busy little tune, looping.", 5, 120,
         [lead("lead", 11, "square32", 28), once("pluck", 12, "pluck", 44), once("hat", 13, "hat", 28)],
         ["lead", "pluck", "hat"],
         [("a", [bars("D-5:2 F#5:2 A-5:2 F#5:2 G-5:2 E-5:2 C#5:2 E-5:2 D-5:4 A-4:4 D-5:8"),
                 bars("D-3:4 A-3:4 E-3:4 A-3:4 D-3:4 F#3:4 D-3:8"),
                 HATS])],
         ["a"]),
    Tune("M_garden", "The garden: a walk outside, looping.", 6, 112,
         [lead("lead", 14, "triangle32", 44), once("pluck", 15, "pluck", 40), once("kick", 16, "kick", 48)],
         ["lead", "pluck", "kick"],
         [("a", [bars("G-4:4 B-4:2 D-5:2 G-5:4 F#5:2 E-5:2 D-5:4 B-4:4 C-5:2 A-4:2 G-4:4"),
                 bars("G-3:2 D-4:2 B-3:2 D-4:2 C-4:2 E-4:2 G-3:2 D-4:2 G-3:2 D-4:2 B-3:2 D-4:2 D-4:2 F#4:2 G-3:4"),
                 DRUMS])],
         ["a"]),
    Tune("M_night", "The night: a lullaby of bells, looping quietly.", 10, 80,
         [pad("pad", 17, "sine32", 24), once("bell", 18, "bell", 24)],
         ["pad", "bell"],
         [("a", [bars("G-4:4 E-4:4 G-4:4 E-4:4 F-4:4 D-4:4 C-4:8"),
                 bars("C-5:8 .:8 G-4:8 C-5:8")])],
         ["a"], volume=36),
    Tune("M_minigame", "The mini-games: a quick, cheerful loop.", 4, 128,
         [lead("lead", 19, "square32", 30), bass("bass", 20, "triangle32", 48), once("kick", 21, "kick", 52),
          once("hat", 22, "hat", 30)],
         ["lead", "bass", "kick", "hat"],
         [("a", [bars("C-5:2 E-5:2 G-5:2 C-6:2 B-5:2 G-5:2 E-5:2 G-5:2 A-5:2 F-5:2 D-5:2 F-5:2 G-5:4 ^:4"),
                 bars("C-3:4 C-3:4 E-3:4 E-3:4 F-3:4 F-3:4 G-3:4 G-3:4"),
                 DRUMS, HATS])],
         ["a"]),
    Tune("music_nanny", "The nanny's advice: a short sung call over a soft chord, looping while she speaks.",
         8, 100,
         [pad("pad", 23, "sine32", 28), once("la", 24, "lala", 44)],
         ["pad", "la"],
         [("a", [bars("C-4:8 F-4:8 G-4:8 C-4:8"),
                 bars("C-4:4 E-4:4 .:8 G-4:4 E-4:4 .:8")])],
         ["a"], volume=40),
]


def samples_list():
    lines = [HEADER.rstrip("\n"),
             "# The music's samples: \"<name> synth <sox synth arguments>\" or",
             "# \"<name> say <espeak-ng voice> <words>\", made at build time into",
             "# <build>/content-music/<name>.wav at 8363 Hz (C-4 of a sample), which",
             "# the module sources name (musc -w)."]
    for name, kind, args in WAVS:
        lines.append(f"{name} {kind} {args}")
    return "\n".join(lines) + "\n"


def main():
    content = sys.argv[1]
    wavs = {w[0] for w in WAVS}
    numbers = {}
    for t in TUNES:
        for name, number, wav, _, _ in t.instruments:
            assert 0 <= number < 128 and number not in numbers, (t.name, number, numbers.get(number))
            assert wav in wavs, (t.name, wav)
            numbers[number] = t.name
    folder = os.path.join(content, "audio")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "samples.txt"), "w") as f:
        f.write(samples_list())
    for t in TUNES:
        with open(os.path.join(folder, t.name + ".txt"), "w") as f:
            f.write(module_source(t))


if __name__ == "__main__":
    main()
