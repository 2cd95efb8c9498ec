"""bookdump on books and on paths that are none: status, output, messages
naming the path as the user gave it.   bookdump_test.py BOOKC BOOKDUMP"""
import os
import sys

from toolcase import document, expect, finish, run, scratch, usage_cases, write

bookc, bookdump = sys.argv[1:3]
work = scratch("bookdump")
db = os.path.join(work, "db")
src = os.path.join(work, "a.sgml")
write(src, document(("Intro", "Some words")))
run([bookc, "-t", "TOC=SECT:1", src, db, "A"])
empty = os.path.join(work, "empty")
os.makedirs(os.path.join(db, "BOOKS", "HOLLOW"))
os.makedirs(empty)
book = os.path.join(db, "BOOKS", "A")

usage_cases(bookdump, ["ESIS", "-t TOCNAME"])
for label, args, status, out, err in [
    ("book folder", [book], 0, ["(DOC", 'AID s1', "-Some words", ")DOC"], []),
    ("database and book", [db, "A"], 0, ["(SECT"], []),
    ("TOC directory", ["-t", "TOC", book], 0, ["SECT Intro"], []),
    ("missing TOC directory", ["-t", "NONE", book], 1, [], ["no TOC directory NONE"]),
    ("not a book folder", ["/nonexistent"], 1, [], ["/nonexistent is not a book folder"]),
    ("missing book", [os.path.join(db, "BOOKS", "NOPE")], 1, [], [db + "/BOOKS/NOPE: the folder does not exist"]),
    ("missing book by name", [db, "NOPE"], 1, [], [db + "/BOOKS/NOPE"]),
    # The report of the library names the file in the user's form, with its
    # text even when the data directory has none (compiled in).
    ("unreadable book", ["-l", empty, os.path.join(db, "BOOKS", "HOLLOW")], 1, [],
     ["Cannot open " + db + "/BOOKS/HOLLOW/QOR/HOLLOW", "cannot open the book"]),
    ("bad data directory", ["-l", os.path.join(work, "none"), book], 1, [], ["is not a directory"]),
]:
    expect(label, run([bookdump] + args), status, out=out, err=err, no_err=["Error Number", "\\"])

# A damaged element record is reported and the dump goes on: the status says
# the dump is not a sound one.
import shutil
damaged = os.path.join(db, "BOOKS", "D")
os.makedirs(os.path.join(damaged, "QOR"))
for ext in ("DAT", "EDR", "TAG"):
    shutil.copy(os.path.join(book, "QOR", "A." + ext), os.path.join(damaged, "QOR", "D." + ext))
edr = os.path.join(damaged, "QOR", "D.EDR")
with open(edr, "r+b") as f:
    f.seek(144)  # the first byte of the first element's record
    b = f.read(1)
    f.seek(144)
    f.write(bytes([b[0] ^ 0x40]))
expect("damaged element record", run([bookdump, damaged]), 1, out=["(DOC"], err=["damaged at element 1"])

# Without -l the data directory named by sorvanix.ini (in the Windows
# directory) is used, with its locale's error texts.
win = os.path.join(work, "windows")
data = os.path.join(work, "data")
os.makedirs(win)
os.makedirs(os.path.join(data, "config", "C"))
write(os.path.join(win, "sorvanix.ini"), "[svnix]\r\nDATA_DIR=%s\r\nLOCALE=C\r\n" % data)
write(os.path.join(data, "config", "C", "ERRORS.TXT"), "4 Problem\r\n2000 The file %s will not open\r\n")
expect("data directory from sorvanix.ini", run([bookdump, os.path.join(db, "BOOKS", "HOLLOW")],
                                                env=dict(os.environ, WINDIR=win)), 1,
       err=["The file " + db + "/BOOKS/HOLLOW/QOR/HOLLOW"])
finish()
