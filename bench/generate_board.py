#!/usr/bin/env python3
"""Writes a synthetic Larkmoor board for the benchmark, the same bytes for the same seed.

The board, under the directory given:

  GAVO.DAT             work directory WORK, allfiles directory FILES, list ALLFILES.TXT,
                       two extensions (EXE, COM)
  FILES/ALLFILES.TXT   the allfiles list: a header line, then areas, each opened by a
                       heading block ("=" and "-" lines, blank lines, an indented title),
                       then its entries: a name of 1 to 12 bytes padded with blanks to
                       column 14, the size, the date and a description, some entries
                       followed by indented continuation lines; a few names begin with a
                       digit (never entries), a few are lower case, and a few files are
                       listed in two areas. Every line ends with CR LF.
  WORK/RAVLIN.BBS      an old list as an earlier build left it: pattern lines, then the
                       12-byte entry names of most of the allfiles entries mixed with names
                       of files no longer on the board (three for every ten on it), so that
                       an update adds a few percent.

Usage: generate_board.py DIRECTORY --entries N [--seed S] [--old-order board|shuffled]
"""

import argparse
import os
import random
import string

HEADER = "Larkmoor BBS  -  Complete listing of all files on line  -  generated listing"
AREAS = [
    "Communications", "Utilities", "Archivers", "Games", "Graphics", "Programming",
    "Business", "Education", "Music and sound", "Text files", "Windows", "OS/2",
    "Hamradio", "Science", "Virus scanners", "Door games", "BBS utilities", "Fonts",
]
WORDS = [
    "terminal", "program", "utility", "archiver", "shareware", "version", "update", "fix",
    "game", "viewer", "editor", "for", "DOS", "with", "source", "docs", "and", "the",
    "fast", "small", "new", "registered", "demo", "patch", "driver", "scripts", "tools",
    "library", "music", "player", "disk", "cache", "menu", "system", "ANSI", "GIF",
    "Zmodem", "Kermit", "sysop", "callers", "doors", "mail", "offline", "reader", "QWK",
]
NAME_BYTES = string.ascii_uppercase + string.ascii_uppercase + string.digits + "-_$!"
BASE_LENGTHS = [1, 2, 3, 4, 5, 5, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8]
EXTENSIONS = ["ZIP"] * 12 + ["ARJ"] * 3 + ["LZH", "EXE", "COM", "TXT", "DOC", "GIF", "ARC",
                                            "ME", "1", "PAK", "ZOO", "BAT", "C"]


def make_name(rng):
    """An entry name of 1 to 12 bytes in DOS form, beginning with a letter."""
    base_length = BASE_LENGTHS[int(rng.random() * len(BASE_LENGTHS))]
    base = "".join(rng.choices(string.ascii_uppercase) + rng.choices(NAME_BYTES,
                                                                      k=base_length - 1))
    if rng.random() < 0.04:
        name = base
    else:
        name = base + "." + EXTENSIONS[int(rng.random() * len(EXTENSIONS))]
    if rng.random() < 0.01:
        name = name.lower()
    return name


def unique_names(rng, count, taken):
    names = []
    while len(names) < count:
        name = make_name(rng)
        if name not in taken:
            taken.add(name)
            names.append(name)
    return names


def description_pool(rng):
    """Descriptions to draw from; drawing beats composing each one anew."""
    return [" ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 9))) for _ in range(4096)]


def entry_line(rng, name, descriptions):
    r = rng.random
    size = 200 + int(r() * 4_000_000)
    date = "%02d-%02d-%02d" % (1 + int(r() * 12), 1 + int(r() * 28), 85 + int(r() * 15))
    # The name padded with blanks to column 14, as the board's lister writes it.
    return "%-13s%8d  %s  %s" % (name, size, date, descriptions[int(r() * len(descriptions))])


def heading(rng, number):
    title = "Area %d : %s" % (number, AREAS[(number - 1) % len(AREAS)])
    style = rng.randrange(3)
    if style == 0:
        return ["", "=====  %s  =====" % title, ""]
    if style == 1:
        return ["", "=" * 72, "   " + title, "=" * 72, ""]
    return ["", "-" * 40, "  " + title, "-" * 40]


def write_lines(path, lines):
    with open(path, "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("latin-1"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--entries", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1994)
    parser.add_argument("--old-order", choices=["board", "shuffled"], default="board")
    args = parser.parse_args()
    rng = random.Random("%d/%d" % (args.seed, args.entries))
    entries = args.entries

    # Distinct names: the board's files, then files the old list still names but the
    # board no longer carries (three for every ten on the board).
    descriptions = description_pool(rng)
    taken = set()
    board_names = unique_names(rng, entries, taken)
    gone_names = unique_names(rng, entries * 3 // 10, taken)

    lines = [HEADER]
    area = 0
    listed = []  # the entry names in allfiles order, duplicates included
    index = 0
    while index < entries:
        area += 1
        lines.extend(heading(rng, area))
        for _ in range(min(rng.randint(50, 2000), entries - index)):
            if listed and rng.random() < 0.005:
                name = rng.choice(listed)  # the same file in a second area
            else:
                name = board_names[index]
                index += 1
            listed.append(name)
            lines.append(entry_line(rng, name, descriptions))
            roll = rng.random()
            if roll < 0.15:
                lines.append(" " * 33 + rng.choice(descriptions))
            elif roll < 0.17:
                lines.append(" " * 33 + "| " + rng.choice(descriptions))
            if rng.random() < 0.02:  # a name that begins with a digit: never an entry
                digit_name = rng.choice(string.digits) + make_name(rng)[: rng.randint(0, 11)]
                lines.append(entry_line(rng, digit_name[:12], descriptions))
            if index >= entries:
                break
    lines.extend(["", "--- %d files in %d areas ---" % (len(listed), area)])

    # The old list: what earlier runs left. 97 of every 100 board files are in it. With
    # --old-order board, in the order ravlin's own runs leave it: a full build's order of
    # an earlier board, on which the files since gone stood between the others; with
    # --old-order shuffled, in no order at all.
    carried = [(index, name) for index, name in enumerate(board_names) if rng.random() < 0.97]
    gone = [(rng.random() * entries, name) for name in gone_names]
    old_names = [name for _, name in sorted(carried + gone)]
    if args.old_order == "shuffled":
        rng.shuffle(old_names)
    old_list = ["*.EXE", "*.COM", "*.BAT"] + ["%-12s" % name for name in old_names]

    root = args.directory
    os.makedirs(os.path.join(root, "FILES"), exist_ok=True)
    os.makedirs(os.path.join(root, "WORK"), exist_ok=True)
    write_lines(os.path.join(root, "GAVO.DAT"), ["WORK", "FILES", "ALLFILES.TXT", " 2 ",
                                                  "EXE", "COM"])
    write_lines(os.path.join(root, "FILES", "ALLFILES.TXT"), lines)
    write_lines(os.path.join(root, "WORK", "RAVLIN.BBS"), old_list)


if __name__ == "__main__":
    main()
