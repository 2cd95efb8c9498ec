"""libidxc: a run with a missing book writes nothing and leaves the library
index byte for byte; a good run replaces it whole.   libidxc_test.py BOOKC LIBIDXC"""
import os
import sys

from toolcase import check, document, expect, finish, run, scratch, snapshot, usage_cases, write

bookc, libidxc = sys.argv[1:3]
work = scratch("libidxc")
db = os.path.join(work, "db")
for name, text in [("A", "alpha beta"), ("B", "beta gamma")]:
    src = os.path.join(work, name + ".sgml")
    write(src, document(("T", text)))
    run([bookc, src, db, name])
lib = os.path.join(db, "LIBIDX")

usage_cases(libidxc, ["library index", "-i"])
expect("first index", run([libidxc, lib, db, "A"]), 0, err_empty=True)
before = snapshot(lib)
check("index files", sorted(before) == ["books.lst", "elems/INDEX.DAT", "elems/VOCAB.DAT", "freqs/INDEX.DAT",
                                        "freqs/VOCAB.DAT", "words.pos"], str(sorted(before)))
for label, args in [("missing book", [lib, db, "A", "NOSUCH"]), ("missing book first", [lib, db, "NOSUCH", "B"]),
                    ("missing book with -i", ["-i", lib, db, "B", "NOSUCH"])]:
    expect(label, run([libidxc] + args), 1, err=["no book NOSUCH", "the library index is unchanged"],
           no_err=["cannot write"])
    check(label + ": index unchanged", snapshot(lib) == before)
check("no staging folder left", sorted(os.listdir(db)) == ["BOOKS", "LIBIDX"], str(os.listdir(db)))
expect("second index", run([libidxc, lib, db, "A", "B"]), 0, err_empty=True)
after = snapshot(lib)
check("replaced whole", sorted(after) == sorted(before) and after["books.lst"] != before["books.lst"])
check("no staging folder after success", sorted(os.listdir(db)) == ["BOOKS", "LIBIDX"], str(os.listdir(db)))

# -i rebuilds a book's own index beside the old one: the same book gives the
# same words (INDEX.DAT holds its writing time), and when the new one cannot
# be written the old one stays.
index = os.path.join(db, "BOOKS", "A", "INDEX")
old = snapshot(index)
expect("-i rebuilds", run([libidxc, "-i", "-", db, "A"]), 0, err_empty=True)
new = snapshot(index)
check("-i gives the same index", sorted(new) == sorted(old) and new["VOCAB.DAT"] == old["VOCAB.DAT"])
old = new
check("-i leaves no staging folder", sorted(os.listdir(os.path.join(db, "BOOKS", "A"))) == ["INDEX", "QOR"])
write(index + ".new", "in the way")
expect("-i cannot write", run([libidxc, "-i", "-", db, "A"]), 1, err=["cannot write the full-text index of A"])
check("-i failure keeps the old index", snapshot(index) == old)
finish()
