#!/usr/bin/env python3
"""Compares the tokenizer (through tokdump) with OpenSP's onsgmls on documents
long enough to be read through many input windows: Debian's dvips.html and
kpathsea.html (package texlive-base) and a LinuxDoc document of more than
1 MB (the sections of linuxdoc-tools' guide repeated). Each holds character
references that end where a window ends, whose characters must not be lost.

The documents are prepared and both streams normalised as in the corpus
comparison (tests/peer/tok_peer.py), with its listed differences, and one
more: the tokenizer reads 8-bit text, so a character reference above 255 is a
blank for it (reported as 4541, which does not count against the final "C").

usage: tok_window_peer.py TOKDUMP WORKDIR
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer"))
import tok_peer  # noqa: E402

HTML = [
    "/usr/share/doc/texlive-doc/dvips/dvips.html",
    "/usr/share/doc/texlive-doc/kpathsea/kpathsea.html",
]
GUIDE = "/usr/share/doc/linuxdoc-tools/guide.sgml.gz"
BIG = 1 << 20
MORE_PUBLIC = [("-//W3C//ENTITIES Latin1//EN//HTML", "HTMLlat1.ent")]


def wide_refs_are_blanks(peer):
    """onsgmls writes a character above 255 as \\#N; the tokenizer a blank."""
    return [re.sub(r"\\#(\d+);", lambda m: " " if int(m.group(1)) > 255 else m.group(0), l)
            if l.startswith("-") else l for l in peer]


def big_guide(peer):
    """The guide with its sections repeated to more than BIG characters."""
    name, text, dtd = peer.prepare("linuxdoc", GUIDE)
    first, end = text.find("<SECT>"), text.rfind("</ARTICLE>")
    if first < 0 or end < first:
        return None
    body = text[first:end]
    return "doc-guide-1mb.sgml", text[:first] + body * (BIG // len(body) + 1) + text[end:], dtd


def make_peer(tokdump, work):
    """The corpus comparison's set-up, with onsgmls finding the HTML 4.01
    entity sets: the DTDs name them by public identifiers with system
    identifiers relative to their folder, where the files are not; onsgmls
    then takes the catalog's entries (one of which is spelt differently
    there), as the tokenizer takes MAP.TXT's."""
    peer = tok_peer.Peer(tokdump, work)
    with open(peer.catalog, encoding="latin-1") as f:
        cat = f.read()
    with open(peer.catalog, "w", encoding="latin-1") as f:
        f.write("OVERRIDE YES\n" + cat + "".join(
            'PUBLIC "%s" "/usr/share/sgml/html/entities/%s"\n' % e for e in MORE_PUBLIC))
    return peer


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    tokdump, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not shutil.which("onsgmls") or not shutil.which("osgmlnorm"):
        print("FAIL: onsgmls/osgmlnorm not installed (Debian package opensp; scripts/setup installs it)")
        return 1
    os.makedirs(work, exist_ok=True)
    peer = make_peer(tokdump, work)
    failures = 0
    docs = []
    for src in HTML + [GUIDE]:
        if not os.path.exists(src):
            print("FAIL %s: not installed (scripts/setup installs its package)" % src)
            failures += 1
            continue
        prepared = big_guide(peer) if src == GUIDE else peer.prepare("html", src)
        if not prepared:
            print("FAIL %s: no DOCTYPE or DTD" % src)
            failures += 1
            continue
        docs.append((src, prepared))
    for src, (name, text, dtd) in docs:
        p, t, _ = peer.both(name, text, dtd, args=tok_peer.tokdump_args() + ["-i", "4541"])
        p2, t2 = tok_peer.apply_rules(wide_refs_are_blanks(p), t)
        if p2 == t2:
            print("ok   %s: %d characters, %d lines" % (name, len(text), len(p)))
        else:
            failures += 1
            print("FAIL %s (%d characters)\n%s" % (name, len(text), tok_peer.diff(p2, t2)))
    return 1 if failures or not docs else 0


if __name__ == "__main__":
    sys.exit(main())
