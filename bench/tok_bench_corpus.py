#!/usr/bin/env python3
"""Prepares the documents of the tokenizer benchmark (bench/tok_bench): the 19
real documents of the corpus comparison (tests/peer/tok_peer.py) and a
LinuxDoc document of more than 1 MB (tests/sgml/tok_window_peer.py), each in
a folder of its own laid out as for that comparison, with the catalog for
OpenSP beside them. onsgmls and tokdump read each once; whether each found
the document valid (its ESIS output ends with "C") is written to LIST.TXT,
one line per document: folder, file, onsgmls valid (0/1), tokdump valid (0/1).

usage: tok_bench_corpus.py TOKDUMP OUTDIR
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "peer"))
sys.path.insert(0, os.path.join(here, "..", "tests", "sgml"))
import tok_peer  # noqa: E402
import tok_window_peer  # noqa: E402


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    tokdump, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    peer = tok_window_peer.make_peer(tokdump, out)
    docs = []
    for label, src in tok_peer.CORPUS:
        if not os.path.exists(src):
            print("tok_bench_corpus: %s is not installed (scripts/setup installs its package)" % src)
            return 1
        prepared = peer.prepare(label, src)
        if not prepared:
            print("tok_bench_corpus: %s has no DOCTYPE or DTD" % src)
            return 1
        docs.append(prepared)
    big = tok_window_peer.big_guide(peer)
    if not big:
        print("tok_bench_corpus: the 1 MB document cannot be made")
        return 1
    docs.append(big)
    lines = []
    for name, text, dtd in docs:
        p, t, _ = peer.both(name, text, dtd, args=tok_peer.tokdump_args())
        lines.append("%s\t%s\t%d\t%d" % (os.path.join(out, "run-" + name), name, "C" in p, "C" in t))
    with open(os.path.join(out, "LIST.TXT"), "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")
    print("tok_bench_corpus: %d documents in %s" % (len(lines), out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
