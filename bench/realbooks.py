#!/usr/bin/env python3
"""Real books for the reader's benchmarks: the LinuxDoc-Tools guide and the
LinuxDoc example (linuxdoc-tools) repeated into one document of about the
given size, compiled with bookc with the sample books' TOC option. Each copy
of a section gets its own label and reference ids; made once per size.

    realbooks.py BOOKC DATABASE NAME=MEGABYTES...
"""
import gzip
import os
import re
import subprocess
import sys

SOURCES = ["/usr/share/doc/linuxdoc-tools/guide.sgml.gz", "/usr/share/doc/linuxdoc-tools/example/example.sgml.gz"]
TOC = "TOC=SECT:1,SECT1:2,SECT2:3"


def body(text):
    """The sections of a LinuxDoc article, without its appendix mark."""
    start = text.index("<sect>")
    end = text.rindex("</article>")
    return re.sub(r"<appendix>", "", text[start:end], flags=re.I)


def document(megabytes):
    texts = [gzip.open(p, "rt", encoding="latin-1").read() for p in SOURCES]
    head = texts[0][: texts[0].index("<sect>")]
    bodies = [body(t) for t in texts]
    want = int(megabytes * 1024 * 1024)
    parts, size, copy = [head], len(head), 0
    while size < want:
        for b in bodies:
            piece = re.sub(r'(id\s*=\s*)"([^"]*)"', lambda m: '%s"%s-%d"' % (m.group(1), m.group(2), copy), b)
            parts.append(piece)
            size += len(piece)
        copy += 1
    parts.append("</article>\n")
    return "".join(parts)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    bookc, database = sys.argv[1:3]
    os.makedirs(os.path.join(database, "BOOKS"), exist_ok=True)
    for book in sys.argv[3:]:
        name, megabytes = book.split("=")
        edr = os.path.join(database, "BOOKS", name, "QOR", name + ".EDR")
        if os.path.exists(edr):
            continue
        source = os.path.join(database, name + ".sgml")
        with open(source, "w", encoding="latin-1") as f:
            f.write(document(float(megabytes)))
        r = subprocess.run([bookc, "-t", TOC, source, database, name], stderr=subprocess.PIPE)
        if r.returncode != 0:
            sys.exit("bookc failed on %s: %s" % (source, r.stderr.decode("latin-1")[:2000]))
        os.remove(source)


main()
