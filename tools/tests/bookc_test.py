"""bookc on good and bad sources: exit status, messages, and what is (not)
left in the database.   bookc_test.py BOOKC BOOKDUMP BOOKQUERY"""
import os
import pty
import sys

from toolcase import (document, expect, check, finish, run, scratch, snapshot, usage_cases, write)

bookc, bookdump, bookquery = sys.argv[1:4]
work = scratch("bookc")
db = os.path.join(work, "db")
good = os.path.join(work, "good.sgml")
write(good, document(("Intro", "Some words here"), ("More", "Other words")))
bad = os.path.join(work, "bad.sgml")
write(bad, document(("Intro", "Some <x>bad</x> words")))
books = os.path.join(db, "BOOKS")

usage_cases(bookc, ["Compiles", "-e ENCODING", "ISO 8859-1", "Exit status"])

expect("a good source compiles silently", run([bookc, "-t", "TOC=SECT:1", good, db, "GOOD"]), 0,
       out_empty=True, err_empty=True)
check("the book has its files", os.path.isfile(os.path.join(books, "GOOD", "QOR", "GOOD.DAT")) and
      os.path.isfile(os.path.join(books, "GOOD", "INDEX", "INDEX.DAT")))
check("no staging folder stays", sorted(os.listdir(books)) == ["GOOD"], str(os.listdir(books)))

# Names the path templates refuse, and the empty name.
for label, name in [("empty name", ""), ("name with a separator", "a/b"), ("parent folder", "..")]:
    expect(label, run([bookc, good, db, name]), 1, err=["cannot name a book"])
check("refused names write nothing", sorted(os.listdir(books)) == ["GOOD"], str(os.listdir(books)))

# A failed compile leaves an existing book byte for byte and no new one.
before = snapshot(os.path.join(books, "GOOD"))
r = run([bookc, bad, db, "GOOD"])
expect("markup error fails", r, 1, err=['element "X" undefined', "1 error; no book was written"],
       no_err=["bookc: bookc:", "\n\n"], out_empty=True)
check("each parser message once", r[2].count('element "X" undefined') == 1, r[2])
check("the old book is untouched", snapshot(os.path.join(books, "GOOD")) == before)
expect("markup error leaves no new book", run([bookc, bad, db, "BAD"]), 1, err=["no book was written"])
check("nothing left of the failed book", sorted(os.listdir(books)) == ["GOOD"], str(os.listdir(books)))
expect("-k keeps the book as parsed", run([bookc, "-k", bad, db, "KEPT"]), 1,
       err=["1 error; the book was written as parsed"])
check("-k wrote the book", os.path.isfile(os.path.join(books, "KEPT", "QOR", "KEPT.DAT")))

# A complete compile replaces the old book whole, index included.
newer = os.path.join(work, "newer.sgml")
write(newer, document(("Changed", "Replacement text")))
expect("recompile replaces the book", run([bookc, newer, db, "GOOD"]), 0, err_empty=True)
expect("the new book is read", run([bookdump, os.path.join(books, "GOOD")]), 0, out=["-Replacement text"],
       no_out=["Some words"])
expect("the new index is searched", run([bookquery, os.path.join(books, "GOOD"), "replacement"]), 0,
       out=["1 hits\n"])
check("no old copy stays", sorted(os.listdir(books)) == ["GOOD", "KEPT"], str(os.listdir(books)))

expect("missing source", run([bookc, os.path.join(work, "nosuch.sgml"), db, "X"]), 1,
       err=["cannot open the source", "nosuch.sgml"])

# Virtual documents name existing books only.
expect("-V with a missing sub-book", run([bookc, "-V", db, "VIRT", "GOOD", "NOSUCH"]), 1,
       err=["no book NOSUCH", "not written"])
check("-V wrote nothing", not os.path.exists(os.path.join(books, "VIRT", "VIRT.VDD")))
expect("-V with existing books", run([bookc, "-V", db, "VIRT", "GOOD", "KEPT"]), 0, err_empty=True)
check("-V wrote the list", b'<SUBDOC name="KEPT">' in open(os.path.join(books, "VIRT", "VIRT.VDD"), "rb").read())

# A URL that no catalog maps is one clear error; nothing is fetched.
xhtml = os.path.join(work, "page.html")
write(xhtml, '<!DOCTYPE html PUBLIC "-//Nobody//DTD Nothing//EN" "http://www.example.org/no.dtd">\n'
      '<html><body><p>x</p></body></html>\n')
r = run([bookc, xhtml, db, "WEB"], env=dict(os.environ, SGML_CATALOG_FILES=""))
expect("URL system identifier", r, 1, err=["www.example.org", "no catalog maps", "1 error; no book was written"],
       no_err=["undefined"])
check("one message for the URL", r[2].count("\n") == 2, r[2])

# UTF-8 sources: refused characters by default (with a hint), read with -e
# utf-8 or a byte-order mark. Typography is stored as code page 1252 bytes.
text = "user\u2019s \u201cquoted\u201d word\u2014word \u2026 \u20ac5 \u0152uvre caf\u00e9 \u4e2d"
utf8 = os.path.join(work, "utf8.sgml")
write(utf8, document(("Typography", text)), "utf-8")
expect("UTF-8 without -e", run([bookc, utf8, db, "U"]), 1, err=["non SGML character", "-e utf-8"])
expect("UTF-8 with -e utf-8", run([bookc, "-e", "utf-8", utf8, db, "U"]), 0, err_empty=True)
bom = os.path.join(work, "bom.sgml")
write(bom, b"\xef\xbb\xbf" + document(("Typography", text)).encode("utf-8"))
expect("UTF-8 with a byte-order mark", run([bookc, bom, db, "UB"]), 0, err_empty=True)
expect("unknown encoding", run([bookc, "-e", "ebcdic", utf8, db, "U2"]), 2, err=["unknown encoding"])
stored = text.encode("cp1252", errors="replace")
for book in ("U", "UB"):
    rc, out, _ = run([bookdump, os.path.join(books, book)])
    check("stored as code page 1252 (%s)" % book, ("-" + stored.decode("latin-1")) in out, repr(out))

# The word tokenizer reads those bytes with the locale's classes: quotes and
# dashes are punctuation between words, Œ is a letter (so "uvre" is no word of
# its own; the query scanner takes only bytes from 160 up as letters, so the
# word is found through a wildcard).
for query, hits in [("user", 1), ("s", 1), ("word", 2), ("quoted", 1), ("*uvre", 1), ("uvre", 0),
                    ("caf\u00e9", 1), ('"user s"', 1)]:
    rc, out, err = run([bookquery, os.path.join(books, "U"), query.encode("cp1252")])
    check("word %r" % query, rc == 0 and out.endswith("%d hits\n" % hits), out + err)


# Progress: a line that rewrites itself on a terminal, nothing on a pipe.
big = os.path.join(work, "big.sgml")
write(big, document(*[("Title %d" % i, "words " * 20) for i in range(3000)]))
expect("no progress on a pipe", run([bookc, "-n", big, db, "BIG"]), 0, err_empty=True)
pid, fd = pty.fork()
if pid == 0:
    os.execv(bookc, [bookc, "-n", big, db, "BIG"])
seen = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
_, status = os.waitpid(pid, 0)
check("progress on a terminal", os.WEXITSTATUS(status) == 0 and b"\rbookc: 1024 elements, " in seen and
      b" MB read" in seen and seen.endswith(b"\r\x1b[K"), repr(seen[:300]))
# Without -t the document type chooses the TOC: HTML's headings from a real
# document that Debian installs (base-passwd), a LinuxDoc document's sections.
html = "/usr/share/doc/base-passwd/users-and-groups.html"
check("the HTML document of base-passwd is installed", os.path.isfile(html), html)
expect("an HTML document compiles without TOC options", run([bookc, html, db, "HTMLTOC"]), 0)
r = run([bookdump, "-t", "TOC", os.path.join(books, "HTMLTOC")])
expect("its TOC lists the headings", r, 0, out=[" 1 1 H1 Users and Groups in the Debian System", " 3 1 H3 "])
linuxdoc = os.path.join(work, "ld.sgml")
write(linuxdoc, '<!DOCTYPE linuxdoc [<!ELEMENT linuxdoc - - (sect+)><!ELEMENT sect - - (heading, p)>'
      '<!ELEMENT (heading|p) - - (#PCDATA)>]><linuxdoc><sect><heading>One</heading><p>x</p></sect>'
      '<sect><heading>Two</heading><p>y</p></sect></linuxdoc>\n')
expect("a LinuxDoc document compiles without TOC options", run([bookc, linuxdoc, db, "LDTOC"]), 0)
r = run([bookdump, "-t", "TOC", os.path.join(books, "LDTOC")])
expect("its TOC lists the sections", r, 0, out=[" 1 1 SECT One", " 1 1 SECT Two"])

finish()
