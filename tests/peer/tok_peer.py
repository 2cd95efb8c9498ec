#!/usr/bin/env python3
"""Compares the tokenizer (through tokdump) with OpenSP's onsgmls on real SGML
documents of installed Debian packages (DocBook, LinuxDoc, HTML) and on small
fixtures of the differences the tokenizer makes on purpose.

Each corpus document is normalised to all-tags form with osgmlnorm; its DTD
becomes an internal parameter-entity reference so both parsers read it; line
ends become CR LF; the public identifiers of the entity files are resolved
for tokdump through a generated MAP.TXT and for onsgmls through a generated
catalog. Both ESIS streams are normalised (what onsgmls adds and the
tokenizer does not: attribute types, IMPLIED attributes, entity and notation
lines) and then passed through the listed differences; anything left fails.

usage: tok_peer.py TOKDUMP WORKDIR [--verbose]
"""
import gzip
import os
import re
import shutil
import subprocess
import sys

CORPUS = [
    # (label, path) of documents shipped by Debian packages (scripts/setup
    # installs them); a missing one is a failure.
    ("docbook", "/usr/share/doc/docbook/examples/docbk.sgml"),
    ("docbook", "/usr/share/doc/docbook/examples/docbk42.sgml"),
    ("docbook", "/usr/share/doc/docbook/examples/docbk43.sgml"),
    ("docbook", "/usr/share/doc/docbook/examples/docbk44.sgml"),
    ("docbook", "/usr/share/doc/docbook/examples/docbk45.sgml"),
    ("linuxdoc", "/usr/share/doc/linuxdoc-tools/guide.sgml.gz"),
    ("linuxdoc", "/usr/share/doc/linuxdoc-tools/example/example.sgml.gz"),
    ("linuxdoc", "/usr/share/doc/linuxdoc-tools/example/example-tr.sgml"),
    ("html", "/usr/share/doc/sgml-data/examples/html-4.01.html"),
    ("html", "/usr/share/doc/sgml-data/examples/html-4.01-transitional.html"),
    ("html", "/usr/share/doc/sgml-data/examples/html-4.01-frameset.html"),
    ("html", "/usr/share/doc/sgml-data/copyright-w3o-documents.html"),
    ("html", "/usr/share/doc/linuxdoc-tools/html/guide.html"),
    ("html", "/usr/share/doc/linuxdoc-tools/html/guide-1.html"),
    ("html", "/usr/share/doc/linuxdoc-tools/html/guide-2.html"),
    ("html", "/usr/share/doc/linuxdoc-tools/html/guide-3.html"),
    ("html", "/usr/share/doc/linuxdoc-tools/html/guide-4.html"),
    ("html", "/usr/share/doc/linuxdoc-tools/html/guide-5.html"),
    ("html", "/usr/share/doc/linuxdoc-tools/html/guide-6.html"),
]

# ---- catalogs -------------------------------------------------------------------


def _catalog_tokens(text):
    text = re.sub(r"--.*?--", " ", text, flags=re.S)
    return re.findall(r'"[^"]*"|\'[^\']*\'|\S+', text)


def read_catalogs(path, public, doctypes, seen):
    if path in seen or not os.path.isfile(path):
        return
    seen.add(path)
    base = os.path.dirname(path)
    with open(path, encoding="latin-1") as f:
        toks = [t.strip("\"'") for t in _catalog_tokens(f.read())]
    i = 0
    while i < len(toks):
        kw = toks[i].upper()
        if kw == "CATALOG" and i + 1 < len(toks):
            read_catalogs(os.path.join(base, toks[i + 1]), public, doctypes, seen)
            i += 2
        elif kw == "PUBLIC" and i + 2 < len(toks):
            public.setdefault(toks[i + 1], os.path.join(base, toks[i + 2]))
            i += 3
        elif kw == "DOCTYPE" and i + 2 < len(toks):
            doctypes.setdefault(toks[i + 1].upper(), os.path.join(base, toks[i + 2]))
            i += 3
        elif kw in ("SYSTEM", "ENTITY", "DELEGATE", "LINKTYPE", "NOTATION", "DTDDECL") and i + 2 < len(toks):
            i += 3
        elif kw in ("SGMLDECL", "DOCUMENT", "BASE", "OVERRIDE", "CATALOG") and i + 1 < len(toks):
            i += 2
        else:
            i += 1


# ---- ESIS normalisation -------------------------------------------------------------

ATTR_TYPES = {"CDATA", "TOKEN", "ENTITY", "NOTATION", "ID", "DATA"}


def normalise(esis):
    """Keeps the lines both tools write: attributes without their types (IMPLIED
    dropped) sorted within each start tag, tags, data merged, PIs, C."""
    out, attrs, data = [], [], []

    def flush_data():
        if data:
            out.append("-" + "".join(data))
            data.clear()

    for line in esis.split("\n"):
        if not line:
            continue
        kind = line[0]
        if kind == "A":
            name, _, rest = line[1:].partition(" ")
            typ, _, value = rest.partition(" ")
            if typ == "IMPLIED":
                continue
            if typ in ATTR_TYPES:
                rest = value
            attrs.append("A%s %s" % (name, rest))
        elif kind == "(":
            flush_data()
            out.extend(sorted(attrs))
            attrs.clear()
            out.append(line)
        elif kind == ")":
            flush_data()
            out.append(line)
        elif kind == "-":
            data.append(line[1:])
        elif kind in "?&":
            flush_data()
            out.append(line)
        elif kind == "C":
            flush_data()
            out.append("C")
        # N, E, s, p, f, S, T, D, L, #, i, e, {, }: definitions onsgmls adds.
    flush_data()
    return out


# ---- differences the tokenizer makes on purpose --------------------------------------
# Each rule rewrites the onsgmls stream into what the tokenizer gives; each comes
# with a fixture (tested below) that shows the difference.


def rule_literal_references(peer, tok):
    """References in attribute value literals are not replaced by the
    tokenizer: an attribute whose tokenizer value holds a reference is compared
    by name only (the n-th such attribute line of a name on both sides)."""
    def key(line):
        return line.split(" ")[0]
    masked = {}
    seen = {}
    for t in tok:
        if t.startswith("A"):
            k = key(t)
            seen[k] = seen.get(k, 0) + 1
            if "&" in t:
                masked.setdefault(k, set()).add(seen[k])

    def mask(lines):
        out, count = [], {}
        for l in lines:
            if l.startswith("A"):
                k = key(l)
                count[k] = count.get(k, 0) + 1
                if count[k] in masked.get(k, ()):
                    l = k + " <value with references>"
            out.append(l)
        return out
    return mask(peer), mask(tok)


def rule_early_implied_end(peer, tok):
    """A start tag that the open element's model does not allow ends that
    element (its end tag is implied whether omissible or not) when an outer
    element allows it; onsgmls keeps the element open and reports the error.
    Where the tokenizer ends the innermost open element, its end is moved
    there in the onsgmls stream."""
    peer = list(peer)
    for _ in range(10000):
        k = 0
        while k < len(peer) and k < len(tok) and peer[k] == tok[k]:
            k += 1
        if k >= len(peer) or k >= len(tok) or not tok[k].startswith(")"):
            break
        stack = []
        for l in peer[:k]:
            if l.startswith("("):
                stack.append(l[1:])
            elif l.startswith(")") and stack:
                stack.pop()
        if not stack or tok[k] != ")" + stack[-1]:
            break
        name, depth, j = stack[-1], 0, k
        while j < len(peer):
            if peer[j] == "(" + name:
                depth += 1
            elif peer[j] == ")" + name:
                if depth == 0:
                    break
                depth -= 1
            j += 1
        if j >= len(peer):
            break
        del peer[j]
        peer.insert(k, ")" + name)
    return peer, tok


def rule_param_literal_char_refs(peer, tok):
    """Character references in parameter literals (entity texts) are kept as
    written; the text of a CDATA entity is then data as it stands."""
    def fix(lines):
        return [re.sub(r"&#(\d+);", lambda m: chr(int(m.group(1))), l) if l.startswith("-") else l
                for l in lines]
    return peer, fix(tok)


def rule_error_flag(peer, tok):
    """The "C" line: the tokenizer does not validate content against the
    models (only tag omission reads them), so onsgmls reports errors it does
    not; when onsgmls reports errors, the tokenizer's "C" is not compared."""
    if "C" in peer:
        return peer, tok  # a document onsgmls finds valid must be read without errors
    return peer, [l for l in tok if l != "C"]


def rule_whitespace_runs(peer, tok):
    """Separators in a literal of a CDATA attribute value become one blank each
    for the tokenizer (CR LF gives two); SGML ignores the RS. Compare attribute
    values with runs of blanks folded to one."""
    def fold(lines):
        return [re.sub(r" +", " ", l) if l.startswith("A") else l for l in lines]
    return fold(peer), fold(tok)


def rule_none(peer, tok):
    return peer, tok


# The rules in the order they are applied, each with its fixture and the
# tokdump arguments it needs.
RULES = [
    ("references-in-literals", rule_literal_references,
     "<!DOCTYPE a [<!ELEMENT a - - (#PCDATA)><!ATTLIST a t CDATA #IMPLIED><!ENTITY e \"v\">]>\r\n<a t=\"x&e;y\">z</a>\r\n",
     ()),
    ("char-refs-in-parameter-literals", rule_param_literal_char_refs,
     "<!DOCTYPE a [<!ELEMENT a - - (#PCDATA)><!ENTITY lt CDATA \"&#60;\">]>\r\n<a>x&lt;y</a>\r\n", ()),
    ("no-content-validation", rule_error_flag,
     "<!DOCTYPE a [<!ELEMENT a - - (b)><!ELEMENT b - - EMPTY>]>\r\n<a><b><b></a>\r\n", ()),
    # Short references are not supported: SHORTREF and USEMAP declarations are
    # reported (4507) and skipped; osgmlnorm has already replaced every short
    # reference of the documents.
    ("no-short-references", rule_none,
     "<!DOCTYPE a [<!ELEMENT a - - (#PCDATA)><!ENTITY t \"T\"><!SHORTREF m \"&#TAB;\" t><!USEMAP m a>]>\r\n"
     "<a>x</a>\r\n",
     ("-i", "4507")),
    ("whitespace-runs", rule_whitespace_runs,
     "<!DOCTYPE a [<!ELEMENT a - - (#PCDATA)><!ATTLIST a t CDATA #IMPLIED>]>\r\n<a t=\"x\r\n y\">z</a>\r\n",
     ()),
    ("early-implied-end", rule_early_implied_end,
     "<!DOCTYPE a [<!ELEMENT a - - (b|p)*><!ELEMENT b - - (#PCDATA)><!ELEMENT p - - (#PCDATA)>]>\r\n"
     "<a><b>t<p>x</p></b></a>\r\n", ()),
]


def apply_rules(peer, tok, skip=None):
    for label, rule, _, _ in RULES:
        if label != skip:
            peer, tok = rule(peer, tok)
    return peer, tok


def tokdump_args(skip=None):
    return [a for label, _, _, args in RULES if label != skip for a in args]


# ---- running the tools --------------------------------------------------------------


def run(cmd, cwd, env=None):
    p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


class Peer:
    def __init__(self, tokdump, work):
        self.tokdump = tokdump
        self.work = work
        self.public, self.doctypes = {}, {}
        read_catalogs("/etc/sgml/catalog", self.public, self.doctypes, set())
        os.makedirs(os.path.join(work, "m"), exist_ok=True)
        # MAP.TXT for the tokenizer: public identifier, blank, a short relative
        # path (values are at most 63 characters) of a link to the file.
        lines, cat = [], []
        for n, (pub, path) in enumerate(sorted(self.public.items())):
            if not os.path.isfile(path):
                continue
            link = os.path.join(work, "m", str(n))
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(path, link)
            lines.append("%s m/%d" % (pub, n))
            cat.append('PUBLIC "%s" "%s"' % (pub, path))
        with open(os.path.join(work, "MAP.TXT"), "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        self.catalog = os.path.join(work, "peer.cat")
        with open(self.catalog, "w", encoding="latin-1") as f:
            f.write("\n".join(cat) + "\n")
        self.env = dict(os.environ, SGML_CATALOG_FILES=self.catalog)

    def both(self, name, text, dtd=None, args=()):
        """Both tools on the text, in a folder of its own that also holds the
        files of the DTD's folder, since system identifiers are looked for as
        given (relative to the current folder) by the tokenizer."""
        cwd = os.path.join(self.work, "run-" + name)
        if os.path.isdir(cwd):
            shutil.rmtree(cwd)
        os.makedirs(cwd)
        if dtd:
            folder = os.path.dirname(dtd)
            for entry in os.listdir(folder):
                if os.path.isfile(os.path.join(folder, entry)):
                    os.symlink(os.path.join(folder, entry), os.path.join(cwd, entry))
        for entry in ("MAP.TXT", "m"):
            if not os.path.lexists(os.path.join(cwd, entry)):
                os.symlink(os.path.join(self.work, entry), os.path.join(cwd, entry))
        with open(os.path.join(cwd, name), "wb") as f:
            f.write(text.encode("latin-1"))
        _, peer, perr = run(["onsgmls", "-c", self.catalog, name], cwd, self.env)
        _, tok, terr = run([self.tokdump, "-q"] + list(args) + [name], cwd)
        return normalise(peer), normalise(tok), perr

    def prepare(self, label, src):
        """The generated document: the DTD as an internal parameter-entity
        reference, the osgmlnorm instance, CR LF line ends."""
        base = os.path.basename(src).replace(".gz", "")
        raw = os.path.join(self.work, "src-" + base)
        if src.endswith(".gz"):
            with gzip.open(src, "rb") as f, open(raw, "wb") as g:
                shutil.copyfileobj(f, g)
        else:
            shutil.copyfile(src, raw)
        _, norm, _ = run(["osgmlnorm", "-d", raw], self.work)
        first, _, instance = norm.partition("\n")
        m = re.match(r'<!DOCTYPE\s+(\S+)\s*(?:PUBLIC\s+"([^"]*)"(?:\s+"([^"]*)")?|SYSTEM(?:\s+"([^"]*)")?)?\s*>',
                     first, re.I)
        if not m or not instance.strip():
            return None
        name, pub, sys1, sys2 = m.group(1), m.group(2), m.group(3), m.group(4)
        dtd = self.public.get(pub) if pub else None
        dtd = dtd or self.doctypes.get(name.upper()) or sys1 or sys2
        if not dtd or not os.path.isfile(dtd):
            return None
        decl = '<!ENTITY %% dtd PUBLIC "%s" "%s">' % (pub, dtd) if pub else '<!ENTITY %% dtd SYSTEM "%s">' % dtd
        text = "<!DOCTYPE %s [\n%s\n%%dtd;\n]>\n%s" % (name, decl, instance)
        text = text.replace("\r\n", "\n").replace("\n", "\r\n")
        return "doc-" + base, text, dtd


def diff(a, b):
    import difflib
    return "\n".join(list(difflib.unified_diff(a, b, "onsgmls", "tokdump", lineterm="", n=2))[:40])


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    tokdump, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    verbose = "--verbose" in sys.argv
    if not shutil.which("onsgmls") or not shutil.which("osgmlnorm"):
        print("FAIL: onsgmls/osgmlnorm not installed (Debian package opensp; scripts/setup installs it)")
        return 1
    os.makedirs(work, exist_ok=True)
    peer = Peer(tokdump, work)
    failures = 0
    # The listed differences: each fixture differs before its rule and agrees after it.
    for n, (label, rule, fixture, _) in enumerate(RULES):
        p, t, _ = peer.both("fixture-%d.sgm" % n, fixture, args=tokdump_args(skip=label))
        p1, t1 = apply_rules(p, t, skip=label)
        if p1 == t1:
            print("FAIL fixture %s: no difference to explain" % label)
            failures += 1
            continue
        p, t, _ = peer.both("fixture-%d.sgm" % n, fixture, args=tokdump_args())
        p2, t2 = apply_rules(p, t)
        if p2 != t2:
            print("FAIL fixture %s: the rules do not explain it\n%s" % (label, diff(p2, t2)))
            failures += 1
        else:
            print("ok   fixture %s" % label)
    agree = total = 0
    for label, src in CORPUS:
        if not os.path.exists(src):
            failures += 1
            print("FAIL %s (%s): not installed (scripts/setup installs its package)" % (src, label))
            continue
        prepared = peer.prepare(label, src)
        if not prepared:
            print("skip %s (%s): no DOCTYPE or DTD" % (src, label))
            continue
        total += 1
        p, t, perr = peer.both(*prepared, args=tokdump_args())
        p2, t2 = apply_rules(p, t)
        if p2 == t2:
            agree += 1
            print("ok   %s (%s): %d lines" % (src, label, len(p)))
        else:
            failures += 1
            print("FAIL %s (%s)\n%s" % (src, label, diff(p2, t2)))
            if verbose:
                print(perr[:2000])
    print("%d of %d corpus documents agree" % (agree, total))
    return 1 if failures or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
