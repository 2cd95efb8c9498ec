#!/usr/bin/env python3
"""The generator refuses faulty sources with the place of the fault: each case
is a grid or a table source with one mistake and the message it must give.
Usage: generator_errors_test.py REPO."""

import os
import subprocess
import sys
import tempfile

REPO = sys.argv[1]
GENERATOR = os.path.join(REPO, "resources", "gen", "resgen.py")

GOOD_GRID = "kind: bitmap\nsize: 3 2\nkkk\n...\n"
GOOD_TABLES = """[BTABLE BTN_TABLE]
OPEN_BOOK 101 OPENBOOK
[BB_MASTERLIST BB_DEF_CONFIGS]
"Button Bar Default" BB_DEFAULT
[BBCFGTABLE BB_DEFAULT]
0 OPEN_BOOK 2309
"""

CASES = [
    # (name, grid file name, grid text, tables text, expected message)
    ("a grid with a row too few", "A.txt", "kind: bitmap\nsize: 3 3\nkkk\n...\n", GOOD_TABLES, "A.txt: 2 rows, 3 expected"),
    ("a row of the wrong width", "A.txt", "kind: bitmap\nsize: 3 2\nkkk\n....\n", GOOD_TABLES, "A.txt:4: 4 columns, 3 expected"),
    ("a character outside the legend", "A.txt", "kind: bitmap\nsize: 3 2\nkzk\n...\n", GOOD_TABLES, "A.txt:3: character 'z' is not in the legend"),
    ("a cursor in colour", "C.txt", "kind: cursor\nsize: 2 1\nhotspot: 0 0\nkR\n", GOOD_TABLES, "a cursor is black, white and transparent"),
    ("a cursor without hot spot", "C.txt", "kind: cursor\nsize: 2 1\nkw\n", GOOD_TABLES, "a cursor needs 'hotspot: x y'"),
    ("a name too long for its field", "A.txt", GOOD_GRID, GOOD_TABLES.replace("OPENBOOK", "OPENBOOKS"), "'OPENBOOKS' does not fit 9 bytes"),
    ("a button given twice", "A.txt", GOOD_GRID, GOOD_TABLES.replace("OPEN_BOOK 101 OPENBOOK", "OPEN_BOOK 101 OPENBOOK\nopen_book 102 OPENBOOK"), "button open_book given twice"),
    ("a configuration naming an unknown button", "A.txt", GOOD_GRID, GOOD_TABLES.replace("0 OPEN_BOOK 2309", "0 OPEN_BOOKS 2309"), "button OPEN_BOOKS is not in BTN_TABLE"),
    ("slots out of order", "A.txt", GOOD_GRID, GOOD_TABLES + "0 OPEN_BOOK 2310\n", "slots are in ascending order"),
    ("a slot beyond 63", "A.txt", GOOD_GRID, GOOD_TABLES.replace("0 OPEN_BOOK", "64 OPEN_BOOK"), "64 is out of range"),
    ("a master list naming a missing table", "A.txt", GOOD_GRID, GOOD_TABLES.replace('" BB_DEFAULT', '" BB_OTHER'), "no table BBCFGTABLE BB_OTHER"),
    ("a button sorting after the terminator", "A.txt", GOOD_GRID, GOOD_TABLES.replace("OPEN_BOOK 101 OPENBOOK", "OPEN_BOOK 101 OPENBOOK\nZZZ_LAST 102 OPENBOOK"), "sorts after the terminator"),
    ("an unknown table type", "A.txt", GOOD_GRID, "[NOTATABLE X]\n", "unknown table type NOTATABLE"),
]


def main():
    faults = []
    for name, grid_name, grid, tables, expected in CASES:
        with tempfile.TemporaryDirectory() as top:
            os.makedirs(os.path.join(top, "pictures"))
            with open(os.path.join(top, "pictures", grid_name), "w") as f:
                f.write(grid)
            with open(os.path.join(top, "tables.txt"), "w") as f:
                f.write(tables)
            run = subprocess.run([sys.executable, GENERATOR, os.path.join(top, "pictures"),
                                  os.path.join(top, "tables.txt"), os.path.join(top, "out")],
                                 capture_output=True, text=True)
        if run.returncode != 1 or expected not in run.stderr:
            faults.append("%s: exit %d, expected 1 with %r; stderr:\n%s" % (name, run.returncode, expected, run.stderr))
    # The good sources go through.
    with tempfile.TemporaryDirectory() as top:
        os.makedirs(os.path.join(top, "pictures"))
        with open(os.path.join(top, "pictures", "A.txt"), "w") as f:
            f.write(GOOD_GRID)
        with open(os.path.join(top, "tables.txt"), "w") as f:
            f.write(GOOD_TABLES)
        run = subprocess.run([sys.executable, GENERATOR, os.path.join(top, "pictures"),
                              os.path.join(top, "tables.txt"), os.path.join(top, "out")], capture_output=True, text=True)
        if run.returncode != 0:
            faults.append("good sources: exit %d: %s" % (run.returncode, run.stderr))
    for f in faults:
        print(f)
    print("%d case(s), %d fault(s)" % (len(CASES) + 1, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
