"""bookquery on a book and a collection: hits, and syntax errors told with
their token and column and no count.   bookquery_test.py BOOKC LIBIDXC BOOKQUERY"""
import os
import sys

from toolcase import check, document, expect, finish, run, scratch, usage_cases, write

bookc, libidxc, bookquery = sys.argv[1:4]
work = scratch("bookquery")
db = os.path.join(work, "db")
src = os.path.join(work, "a.sgml")
write(src, document(("Intro", "alpha beta gamma"), ("Next", "beta delta")))
run([bookc, src, db, "A"])
run([libidxc, os.path.join(db, "LIBIDX"), db, "A"])
book = os.path.join(db, "BOOKS", "A")

usage_cases(bookquery, ["<SECT>", "ELEMENT WORD LENGTH", "within"])
for label, query, status, out, err in [
    ("word", "beta", 0, ["2 hits\n"], []),
    ("phrase", '"alpha beta"', 0, ["1 hits\n"], []),
    ("element term", "beta in <SECT>", 0, ["2 hits\n"], []),
    ("no hit", "omega", 0, ["0 hits\n"], []),
    ("keyword where a term belongs", "and and", 1, [], ['syntax error at "and" (column 1)']),
    ("second token wrong", "beta or or", 1, [], ['syntax error at "or" (column 9)']),
    ("unclosed parenthesis", "(beta", 1, [], ["syntax error at the end of the query (column 6)"]),
    ("cont needs an element", "beta cont <SECT>", 1, [], ["syntax error", '"cont" must be an element term']),
    ("empty query", "", 1, [], ["the query is empty"]),
    # The scanner skips a quote nothing closes; the run says so and goes on.
    ("unclosed quote", 'beta"', 0, ["2 hits\n"], ["the quote at column 5 is not closed"]),
]:
    r = expect(label, run([bookquery, book, query]), status, out=out, err=err)
    if status == 1:
        expect(label + ": no count", run([bookquery, book, query]), 1, out_empty=True)

# A vocabulary whose keys are out of order (one changed byte) loses the hits
# of a wildcard: the damage is reported and the status says so.
import shutil
damaged = os.path.join(db, "BOOKS", "D")
shutil.copytree(book, damaged)
for ext in ("DAT", "EDR", "TAG"):
    os.rename(os.path.join(damaged, "QOR", "A." + ext), os.path.join(damaged, "QOR", "D." + ext))
vocab = os.path.join(damaged, "INDEX", "VOCAB.DAT")
with open(vocab, "rb") as f:
    text = f.read()
with open(vocab, "wb") as f:
    f.write(text.replace(b"\x01beta\x00", b"\x01zeta\x00"))
for label, query, status, err in [
    ("wildcard over keys out of order", "b*", 1, ["The vocabulary is damaged"]),
    ("wildcard ending before the damage", "a*", 1, ["The vocabulary is damaged"]),
    ("word without a walk", "delta", 0, []),
]:
    expect(label, run([bookquery, damaged, query]), status, err=err)

lib = os.path.join(db, "LIBIDX")
expect("collection", run([bookquery, "-c", lib, "delta"]), 0, out=[" A\n", "1 hits\n"])
expect("collection syntax error", run([bookquery, "-c", lib, "or"]), 1, out_empty=True,
       err=['syntax error at "or" (column 1)'])

# A phrase is only bounded by the library index, which counts words per book:
# each book it names is searched in its own index, as the collection window
# does. The truth is each book's own index, asked one by one. Books of the
# second collection live in another database, named by its BOOKLIST.TXT.
def own_hits(book_dir, query):
    rc, so, _ = run([bookquery, book_dir, query])
    return int(so.strip().splitlines()[-1].split()[0]) if rc == 0 else -1


phrase_books = {
    "P1": (("One", "alpha beta here"), ("Two", "and alpha beta again")),
    "P2": (("One", "beta first then alpha"), ("Two", "alpha gamma beta")),  # both words, no phrase
    "P3": (("One", "nothing of it"),),
    "P4": (("One", "gamma alpha"), ("Two", "beta alpha beta")),  # the phrase across a word
}
other = os.path.join(work, "other")
coll = os.path.join(work, "coll")
for name, sections in phrase_books.items():
    write(os.path.join(work, name + ".sgml"), document(*sections))
    run([bookc, os.path.join(work, name + ".sgml"), db, name])
    run([bookc, os.path.join(work, name + ".sgml"), other, name])
names = sorted(phrase_books)
run([libidxc, lib, db, "A"] + names)
os.makedirs(coll, exist_ok=True)
write(os.path.join(coll, "BOOKLIST.TXT"),
      "<collection>\n" + "".join('<book name="%s" database="%s">\n' % (n, other) for n in names))
run([libidxc, os.path.join(coll, "LIBIDX"), other] + names)
# The library index's word positions (words.pos) count these in the index
# alone; an index without them (as written before them) gives the same lines.
phrase_queries = ['"alpha beta"', '"beta alpha"', '"gamma beta"', '"alpha beta" or gamma', "alpha and beta",
                  '"gamma alpha beta"', '"and alpha beta again"', '"alpha b*"', '"a?pha beta"',
                  "beta within 2 words of alpha", '"alpha beta" in <SECT>', "beta and not gamma"]
for where, libdir, database in [("books beside the index", lib, db),
                                ("books of another database", os.path.join(coll, "LIBIDX"), other)]:
    positions = os.path.join(libdir, "words.pos")
    check("collection %s: word positions written" % where, os.path.isfile(positions), positions)
    with_positions = {}
    for query in phrase_queries:
        label = "collection %s: %s" % (where, query)
        rc, so, se = run([bookquery, "-c", libdir, query])
        with_positions[query] = (rc, so, se)
        lines = so.splitlines()
        shown = {l.split()[3]: int(l.split()[1]) for l in lines[:-1]}
        own = {n: own_hits(os.path.join(database, "BOOKS", n), query) for n in names + ["A"]}
        truth = {n: c for n, c in own.items() if c > 0}
        expect(label, (rc, so, se), 0, out=["%d hits\n" % len(truth)], err_empty=True)
        check(label + ": the books holding it", shown == truth, "shown %r, own indexes %r" % (shown, truth))
    os.rename(positions, positions + ".kept")
    for query in phrase_queries:
        label = "collection %s without word positions: %s" % (where, query)
        got = run([bookquery, "-c", libdir, query])
        check(label, got == with_positions[query], "without %r, with %r" % (got, with_positions[query]))
    os.rename(positions + ".kept", positions)

expect("missing library", run([bookquery, "-c", os.path.join(work, "nolib"), "x"]), 1,
       err=["nolib: the folder does not exist"])
expect("missing book", run([bookquery, os.path.join(db, "BOOKS", "NONE"), "x"]), 1,
       err=["BOOKS/NONE: the folder does not exist"], out_empty=True)
finish()
