#!/usr/bin/env python3
"""Checks that every numbered error the modules report has a fitting text.

Scans the sources for ERRreport calls (and for functions that pass their own
number parameter on to ERRreport, such as a tokenizer's clause reporter), and
for messages looked up with ERRmessageText, resolves each number, classifies
the arguments as far as the source shows them, and checks the texts of every
locale's ERRORS.TXT and MSGS.TXT: the number has a text, and the text's
conversions take as many arguments as the call passes, of fitting kinds.

Usage: check_errtexts.py [REPO] [-v]. Exit status 1 lists the problems; calls
whose number or arguments cannot be worked out are warnings only, and so are
the misfits of KNOWN_MISFITS (calls waiting to be changed). -v lists every
report found: kind, number, argument kinds, place and arguments.
"""

import os
import re
import sys

SOURCE_DIRS = ["core", "sgml", "bookstore", "style", "graphics", "platform",
               "winframe", "views", "app", "api"]
LOCALES = ["C", "ENU"]
LINE_MAX = 254   # the line reader splits longer lines
TEXT_MAX = 255   # a looked-up text

# Numbers computed from a base and a bounded code, as the code guards them:
# (file, expression) -> the numbers it can take.
COMPUTED = {
    ("sgml/tok.cpp", "1500 + code"): list(range(1501, 1535)),
}

# Reports whose arguments differ from the other reporters of their number and
# whose call is to be changed: (file, number) -> why. Their misfits are listed
# as warnings until the call is changed; then the entry goes.
KNOWN_MISFITS = {
}

# Argument kinds: N number, L 64-bit number, D double, S text, P other pointer, ? unknown.
WIDE_TYPES = {"int64_t", "uint64_t", "size_t", "ssize_t", "intptr_t", "uintptr_t", "ptrdiff_t", "off_t"}
INT_TYPES = {
    "int", "unsigned", "signed", "short", "long", "bool", "char", "size_t", "ssize_t",
    "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t",
    "uint64_t", "intptr_t", "uintptr_t", "ptrdiff_t", "off_t", "Eid", "BYTE", "WORD",
    "DWORD", "UINT", "LONG",
}
FLOAT_TYPES = {"double", "float"}


def _TYPELIKE(word):
    """Builtin types, std:: types, *_t names and the code's CamelCase records."""
    w = word.split("::")[-1]
    return (word in INT_TYPES or word in FLOAT_TYPES or word in ("void", "auto", "string", "std::string")
            or w.endswith("_t") or w[:1].isupper() or word.startswith("std::"))


def strip_comments(text):
    """Blanks out comments, keeping strings, character literals and line numbers."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_args(text, start):
    """Splits the argument list whose "(" is at start; gives (args, end index)."""
    depth = 0
    args, cur = [], []
    i = start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            cur.append(text[i:j + 1])
            i = j + 1
            continue
        if c in "([{":
            depth += 1
            if depth > 1:
                cur.append(c)
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                a = "".join(cur).strip()
                if a or args:
                    args.append(a)
                return args, i
            cur.append(c)
        elif c == "<" and depth == 1 and re.search(r"(static_cast|reinterpret_cast|const_cast)\s*$", "".join(cur)):
            j = text.find(">", i)
            cur.append(text[i:j + 1])
            i = j + 1
            continue
        elif c == "," and depth == 1:
            args.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    return None, len(text)


class Source:
    def __init__(self, repo, rel):
        self.rel = rel
        with open(os.path.join(repo, rel), encoding="utf-8", errors="replace") as f:
            self.raw = f.read()
        self.text = strip_comments(self.raw)
        self.includes = re.findall(r'#\s*include\s*"([^"]+)"', self.text)

    def line_of(self, pos):
        return self.text.count("\n", 0, pos) + 1


class Checker:
    def __init__(self, repo):
        self.repo = repo
        self.sources = {}
        self.problems = []
        self.warnings = []
        self.calls = []     # (source, line, number expression, [args], kind 'err' or 'msg')
        self.wrappers = {}  # name -> [(kind, number index, forwarded list, source)]
        self._fcache, self._ccache, self._dcache = {}, {}, {}
        for d in SOURCE_DIRS:
            root = os.path.join(repo, d)
            if not os.path.isdir(root):
                continue
            for dirpath, dirnames, filenames in os.walk(root):
                dirnames[:] = sorted(x for x in dirnames if x != "tests")
                for fn in sorted(filenames):
                    if fn.endswith((".cpp", ".h", ".inc")):
                        rel = os.path.relpath(os.path.join(dirpath, fn), repo).replace(os.sep, "/")
                        try:
                            self.sources[rel] = Source(repo, rel)
                        except OSError as e:
                            self.warnings.append("%s: cannot be read (%s)" % (rel, e))

    # ---- the files a source sees --------------------------------------------------------
    def closure(self, src):
        if src.rel in self._ccache:
            return self._ccache[src.rel]
        self._ccache[src.rel] = r = self._closure(src)
        return r

    def _closure(self, src):
        seen, todo = [], [src.rel]
        stem = os.path.splitext(src.rel)[0] + ".h"
        if stem in self.sources:
            todo.append(stem)
        while todo:
            rel = todo.pop(0)
            if rel in seen or rel not in self.sources:
                continue
            seen.append(rel)
            s = self.sources[rel]
            for inc in s.includes:
                cand = [inc, os.path.normpath(os.path.join(os.path.dirname(rel), inc)).replace(os.sep, "/")]
                for c in cand:
                    if c in self.sources and c not in seen:
                        todo.append(c)
                        break
        return [self.sources[r] for r in seen]

    # ---- numbers ------------------------------------------------------------------------
    def constant(self, src, name, depth=0):
        if depth > 8:
            return None
        for s in self.closure(src):
            for pat in (r"\b%s\s*=\s*([^,;}\n]+)" % re.escape(name),
                        r"#\s*define\s+%s\s+([^\n]+)" % re.escape(name)):
                for m in re.finditer(pat, s.text):
                    v = self.number(s, m.group(1).strip(), depth + 1)
                    if v is not None and len(v) == 1:
                        return v[0]
        return None

    def number(self, src, expr, depth=0):
        """The numbers an expression can take, or None."""
        expr = expr.strip()
        while expr.startswith("(") and expr.endswith(")") and split_args(expr, 0)[1] == len(expr) - 1:
            expr = expr[1:-1].strip()
        expr = re.sub(r"^\((?:int|int32_t|int16_t|uint16_t)\)\s*", "", expr)
        key = (src.rel, expr)
        if key in COMPUTED:
            return COMPUTED[key]
        if re.fullmatch(r"-?\d+", expr):
            return [int(expr)]
        if re.fullmatch(r"0[xX][0-9a-fA-F]+", expr):
            return [int(expr, 16)]
        m = re.fullmatch(r"[^?]+\?(.+?):(.+)", expr)
        if m:
            a, b = self.number(src, m.group(1), depth), self.number(src, m.group(2), depth)
            return a + b if a is not None and b is not None else None
        m = re.fullmatch(r"(\w+)\s*([-+])\s*(\w+)", expr)
        if m:
            a, b = self.number(src, m.group(1), depth), self.number(src, m.group(3), depth)
            if a and b and len(a) == 1 and len(b) == 1:
                return [a[0] + b[0] if m.group(2) == "+" else a[0] - b[0]]
            return None
        if re.fullmatch(r"[A-Za-z_]\w*", expr):
            v = self.constant(src, expr, depth)
            return [v] if v is not None else None
        return None

    # ---- argument kinds -----------------------------------------------------------------
    def decl_kind(self, src, name, pos=None, member=False):
        """The kind of a name: its last declaration before pos in the enclosing
        function, else what the file and its headers declare it as."""
        if pos is not None and not member:
            inner = [f for f in self.functions_cached(src) if f[3] < pos < f[4]]
            if inner:
                f = max(inner, key=lambda f: f[3])
                k = self._decl_kinds(src.text[f[5]:pos], name, src, last=True)
                if k:
                    return k
        key = (src.rel, name, member)
        if key not in self._dcache:
            kinds = set()
            for s in self.closure(src):
                text = s.text
                if member:
                    # fields: declarations inside records, ending with ";" or "["
                    kinds |= set(self._decl_kinds(text, name, src, fields=True) or "")
                else:
                    kinds |= set(self._decl_kinds(text, name, src) or "")
            kinds.discard("?")
            self._dcache[key] = kinds.pop() if len(kinds) == 1 else "?"
        return self._dcache[key]

    def _decl_kinds(self, text, name, src, last=False, fields=False):
        kinds = []
        pat = re.compile(r"([A-Za-z_][\w:]*(?:\s*<[^<>;()]*>)?(?:\s+[A-Za-z_][\w:]*)*)\s*([*&\s]*)\b%s\b\s*(\[|=|;|,|\)|\{|:)"
                         % re.escape(name))
        if True:
            for m in pat.finditer(text):
                if fields and m.group(3) not in (";", "[", "=", ",", ":"):
                    continue
                words = m.group(1).split()
                stars = m.group(2).count("*")
                words = [w for w in words if w not in ("const", "static", "unsigned", "signed", "volatile",
                                                       "struct", "inline", "constexpr", "register", "mutable")] \
                    or ["int"]
                base = words[-1]
                if base in ("return", "case", "goto", "else", "delete", "new", "sizeof", "typedef", "using"):
                    continue
                if "&&" in m.group(2) or not _TYPELIKE(base):
                    continue  # "a && b", "a * b": an expression, not a declaration
                array = m.group(3) == "["
                if base in ("char", "uint8_t", "int8_t") and (stars == 1 or (array and stars == 0)):
                    kinds.append("S")
                elif base in ("std::string", "string") and stars == 0:
                    kinds.append("S")
                elif stars or array:
                    kinds.append("P")
                elif base in WIDE_TYPES or (base == "long" and m.group(1).split().count("long") > 1):
                    kinds.append("L")
                elif base in INT_TYPES or base.startswith(("int", "uint")):
                    kinds.append("N")
                elif base in FLOAT_TYPES:
                    kinds.append("D")
                elif base == "auto":
                    kinds.append("?")
                elif re.fullmatch(r"[A-Z][A-Za-z]+", base) and self.is_enum(src, base):
                    kinds.append("N")
        # later declarators of a list: "char a[8], b[8];"
        for m in re.finditer(r",\s*([*&\s]*)\b%s\s*(\[|=|;|,)" % re.escape(name), text):
            start = max(text.rfind(c, 0, m.start()) for c in ";{}")
            stmt = text[start + 1:m.start()]
            if "(" in stmt or ")" in stmt:
                continue
            d = re.match(r"\s*((?:const\s+|static\s+|unsigned\s+)*)([A-Za-z_][\w:]*)\s", stmt)
            if not d:
                continue
            base, stars, array = d.group(2), m.group(1).count("*"), m.group(2) == "["
            if base in ("return", "case", "else", "delete"):
                continue
            if base == "char" and (stars == 1 or (array and not stars)):
                kinds.append("S")
            elif stars or array:
                kinds.append("P")
            elif base in WIDE_TYPES:
                kinds.append("L")
            elif base in INT_TYPES or base.startswith(("int", "uint")):
                kinds.append("N")
            elif base in FLOAT_TYPES:
                kinds.append("D")
        if last:
            return kinds[-1] if kinds else None
        return kinds

    def is_enum(self, src, name):
        for s in self.closure(src):
            if re.search(r"\benum\s+(class\s+)?%s\b" % re.escape(name), s.text):
                return True
        return False

    def func_kind(self, src, name):
        pat = re.compile(r"([A-Za-z_][\w:]*)\s*([*&]*)\s*\b%s\s*\(" % re.escape(name))
        kinds = set()
        for s in self.closure(src):
            for m in pat.finditer(s.text):
                base, stars = m.group(1), m.group(2).count("*")
                if base in ("return", "else", "new", "case"):
                    continue
                if base == "char" and stars == 1:
                    kinds.add("S")
                elif base == "string" or base == "std::string":
                    kinds.add("S")
                elif stars:
                    kinds.add("P")
                elif base in INT_TYPES or base.startswith(("int", "uint")):
                    kinds.add("N")
                elif base in FLOAT_TYPES:
                    kinds.add("D")
        return kinds.pop() if len(kinds) == 1 else "?"

    def kind(self, src, expr, pos=None):
        e = expr.strip()
        while e.startswith("(") and e.endswith(")") and split_args(e, 0)[1] == len(e) - 1:
            e = e[1:-1].strip()
        if not e:
            return "?"
        if e.startswith('"') or e.startswith('u8"'):
            return "S"
        if e.startswith("'"):
            return "N"
        if e in ("nullptr", "NULL"):
            return "P"
        if e in ("true", "false"):
            return "N"
        if re.fullmatch(r"-?(\d+\.\d*|\.\d+)([eE][-+]?\d+)?[fF]?", e):
            return "D"
        if re.fullmatch(r"-?(0[xX][0-9a-fA-F]+|\d+)[uUlL]*", e):
            return "N"
        m = re.match(r"\(\s*((?:const\s+)?(?:unsigned\s+)?[\w:]+)\s*(\**)\s*\)\s*(.+)$", e)
        if m and split_args(e, 0)[1] == e.find(")"):
            base = m.group(1).replace("const ", "").replace("unsigned ", "").strip()
            stars = len(m.group(2))
            if base in ("char", "uint8_t") and stars == 1:
                return "S"
            if stars:
                return "P"
            if base in WIDE_TYPES:
                return "L"
            if base in INT_TYPES or base.startswith(("int", "uint")):
                return "N"
            if base in FLOAT_TYPES:
                return "D"
            return "?"
        m = re.match(r"static_cast\s*<\s*([\w:\s*]+)>\s*\(", e)
        if m:
            t = m.group(1).replace("const", "").strip()
            if t.endswith("*"):
                return "S" if t.rstrip("* ").endswith("char") else "P"
            return "N" if t in INT_TYPES or t.startswith(("int", "uint")) else ("D" if t in FLOAT_TYPES else "?")
        if e.startswith("sizeof"):
            return "N"
        # a ternary: the kinds of its branches
        depth, q = 0, -1
        for i, c in enumerate(e):
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
            elif c == "?" and depth == 0:
                q = i
                break
        if q >= 0:
            rest = e[q + 1:]
            depth = 0
            for i, c in enumerate(rest):
                if c in "([{":
                    depth += 1
                elif c in ")]}":
                    depth -= 1
                elif c == ":" and depth == 0 and rest[i - 1:i + 1] != "::" and rest[i:i + 2] != "::":
                    a, b = self.kind(src, rest[:i], pos), self.kind(src, rest[i + 1:], pos)
                    if "S" in (a, b) and {a, b} <= {"S", "P", "?"}:
                        return "S"
                    if a == b:
                        return a
                    if {a, b} <= {"N", "L"}:
                        return "L"
                    if {a, b} in ({"N", "?"}, {"L", "?"}):
                        return "?" if "L" in (a, b) else "N"
                    return "?"
            return "?"
        if re.search(r"\.c_str\(\)$", e) or re.match(r"(std::)?(string|to_string)\s*\(", e) or e.startswith("FMTs("):
            return "S"
        m = re.fullmatch(r"([\w:]+)\s*\(.*\)", e, re.S)
        if m:
            return self.func_kind(src, m.group(1).split("::")[-1])
        # arithmetic: on a pointer it stays a pointer; otherwise a number
        flat = e.replace("->", ".")
        if re.search(r"[-+*/%]", flat) and not re.search(r"[<>=!&|]", flat):
            parts = [x for x in re.split(r"\s*[-+*/%]\s*", flat) if x]
            ks = [self.kind(src, x.replace(".", "->") if "." in x and not x[0].isdigit() else x, pos)
                  for x in parts]
            if ks and ks[0] in ("S", "P"):
                return ks[0]
            if "S" in ks or "P" in ks or "D" in ks:
                return "?"
            if "L" in ks:
                return "L"
            return "N" if "N" in ks else "?"
        m = re.fullmatch(r"[&*]?\s*(?:[\w]+(?:\[[^\]]*\])?\s*(?:->|\.)\s*)*([A-Za-z_]\w*)(\[[^\]]*\])?", e)
        if m:
            if e.startswith("&"):
                return "P"
            k = self.decl_kind(src, m.group(1), pos, member=bool(re.search(r"->|\.", e)))
            if m.group(2) or e.startswith("*"):
                return "N" if k == "S" else "?"  # a character of a text
            return k
        return "?"

    # ---- finding calls ------------------------------------------------------------------
    def functions(self, src):
        """(name, [parameter names], variadic index or None, body start, body end, signature start)."""
        out = []
        for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", src.text):
            name = m.group(1)
            if name in ("if", "for", "while", "switch", "return", "sizeof", "catch", "defined"):
                continue
            args, end = split_args(src.text, m.end() - 1)
            if args is None:
                continue
            rest = src.text[end + 1:end + 80]
            mm = re.match(r"\s*(const\s*)?(noexcept\s*)?\{", rest)
            if not mm:
                continue
            body = end + 1 + mm.end() - 1
            depth, j = 0, body
            while j < len(src.text):
                if src.text[j] == "{":
                    depth += 1
                elif src.text[j] == "}":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            params, variadic = [], None
            for i, p in enumerate(args):
                pm = re.search(r"(\.\.\.)?\s*([A-Za-z_]\w*)\s*(=.*)?$", p)
                params.append(pm.group(2) if pm else "")
                if "..." in p:
                    variadic = i
            out.append((name, params, variadic, body, j, m.start()))
        return out

    def find_calls(self):
        try:
            self._find_calls()
        except (RecursionError, ValueError, IndexError) as e:
            self.warnings.append("the scan stopped early (%s: %s)" % (type(e).__name__, e))

    def _find_calls(self):
        targets = {"ERRreport": "err", "ERRmessageText": "msg"}
        # functions that hand their own number parameter on to ERRreport/ERRmessageText
        for src in self.sources.values():
            funcs = self.functions_cached(src)
            for m in re.finditer(r"\b(ERRreport|ERRmessageText)\s*\(", src.text):
                args, _ = split_args(src.text, m.end() - 1)
                if not args or len(args) < 2:
                    continue
                inner = [f for f in funcs if f[3] < m.start() < f[4]]
                if not inner:
                    continue
                name, params, variadic = max(inner, key=lambda f: f[3])[:3]
                if args[1] in params:
                    fwd = []
                    if m.group(1) == "ERRreport":
                        rest = args[2:]
                    else:
                        # ERRmessageText's text is formatted later with the wrapper's pack
                        rest = [params[variadic] + "..."] if variadic is not None else []
                    for a in rest:
                        a0 = a.rstrip(". ").strip()
                        if a.endswith("...") and a0 in params:
                            fwd.append(("pack", params.index(a0)))
                        elif a0 in params:
                            fwd.append(("param", params.index(a0)))
                        else:
                            fwd.append(("fixed", a))
                    self.wrappers.setdefault(name, []).append(
                        (targets[m.group(1)], params.index(args[1]), fwd, src))
        names = dict(targets)
        names.update({w: v[0][0] for w, v in self.wrappers.items()})
        pat = re.compile(r"(?<![\w.>:])(%s)\s*\(" % "|".join(map(re.escape, names)))
        for src in self.sources.values():
            for m in pat.finditer(src.text):
                before = src.text[max(0, m.start() - 60):m.start()]
                if re.search(r"(void|bool|int|char|auto|const char \*|static)\s*\**\s*$", before):
                    continue  # a declaration or definition
                args, _ = split_args(src.text, m.end() - 1)
                if args is None:
                    continue
                line = src.line_of(m.start())
                fname = m.group(1)
                if fname in self.wrappers:
                    # the reporter this file sees (a static one of its own or one of its headers)
                    seen = [w for w in self.wrappers[fname] if w[3] in self.closure(src)]
                    if not seen:
                        continue  # another file's routine of the same name
                    kind, ni, fwd, wsrc = seen[0]
                    if ni >= len(args) or self.forwarding(src, m.start(), args[ni]):
                        continue
                    out = []
                    for how, v in fwd:
                        if how == "pack":
                            out += [(src, a, m.start()) for a in args[v:]]
                        elif how == "param":
                            out.append((src, args[v], m.start()) if v < len(args) else (src, "", None))
                        else:
                            out.append((wsrc, v, None))
                    self.calls.append((src, line, args[ni], out, kind))
                elif fname == "ERRreport":
                    if len(args) < 2 or any(a.endswith("...") for a in args):
                        continue  # the forwarding inside a wrapper
                    if self.forwarding(src, m.start(), args[1]):
                        continue
                    self.calls.append((src, line, args[1], [(src, a, m.start()) for a in args[2:]], "err"))
                else:
                    if len(args) < 2 or self.forwarding(src, m.start(), args[1]):
                        continue
                    self.calls.append((src, line, args[1], None, "msg"))

    def forwarding(self, src, pos, name):
        """True when the number is a parameter of the enclosing routine: the call
        hands on its caller's number, and the callers are checked instead."""
        inner = [f for f in self.functions_cached(src) if f[3] < pos < f[4]]
        return bool(inner) and name in max(inner, key=lambda f: f[3])[1]

    def functions_cached(self, src):
        if src.rel not in self._fcache:
            self._fcache[src.rel] = self.functions(src)
        return self._fcache[src.rel]


# ---- numbered-text files --------------------------------------------------------------------
def read_texts(path, problems):
    """number -> text, as the error system reads the file (first line of a number wins)."""
    texts = {}
    try:
        with open(path, "rb") as f:
            lines = f.read().decode("latin-1").replace("\r\n", "\n").split("\n")
    except OSError:
        problems.append("%s: missing" % path)
        return None
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if len(line) > LINE_MAX:
            problems.append("%s:%d: line longer than %d characters" % (path, i, LINE_MAX))
        if not line or line.startswith("#"):
            continue
        m = re.match(r"[ \t]*([-+]?\d+)[ \t]*(.*)$", line)
        if not m:
            continue
        n, text = int(m.group(1)), m.group(2)
        start = i
        while text.endswith("\\"):
            text = text[:-1]
            if i >= len(lines) or not lines[i] or lines[i].startswith("#"):
                break
            text += "\n" + lines[i]
            i += 1
        if len(text) > TEXT_MAX:
            problems.append("%s:%d: text of %d longer than %d characters" % (path, start, n, TEXT_MAX))
        if text.endswith(".") and not text.endswith("..."):
            problems.append("%s:%d: text of %d ends in a full stop (reports add their own)" % (path, start, n))
        if n in texts:
            problems.append("%s:%d: number %d given twice (the first text is used)" % (path, start, n))
            continue
        texts[n] = text
    return texts


def conversions(text):
    """The argument kinds a text takes, or an error text."""
    kinds = []
    i = 0
    while i < len(text):
        if text[i] != "%":
            i += 1
            continue
        if text[i + 1:i + 2] == "%":
            i += 2
            continue
        j = i + 1
        while j < len(text) and text[j] in "-+ 0#":
            j += 1
        if text[j:j + 1] == "*":
            kinds.append("N")
            j += 1
        else:
            while j < len(text) and text[j].isdigit():
                j += 1
        if text[j:j + 1] == ".":
            j += 1
            if text[j:j + 1] == "*":
                kinds.append("N")
                j += 1
            else:
                while j < len(text) and text[j].isdigit():
                    j += 1
        size = ""
        while j < len(text) and text[j] in "hlLjztq":
            size += text[j]
            j += 1
        t = text[j:j + 1]
        if not t or t not in "cdeEfgGionpsuxX":
            return "unknown conversion %r" % text[i:j + 1]
        if t == "n":
            return "%n is never formatted"
        kinds.append({"s": "S", "p": "P"}.get(t, "D" if t in "eEfgG" else "N") + size)
        i = j + 1
    return kinds


def fits(want, have):
    w = want[0]
    if have == "?":
        return True
    if w == "N":
        if have == "L":
            # 32 bits unless the conversion asks for 64
            return any(x in want[1:] for x in ("ll", "L", "j", "z", "t", "q"))
        return have == "N"
    if w == "D":
        return have == "D"
    if w == "S":
        return have == "S"
    return have in ("P", "S")


NAMES = {"N": "a number", "L": "a 64-bit number", "D": "a floating value", "S": "a text", "P": "a pointer",
         "?": "an argument"}


def main(argv):
    verbose = "-v" in argv
    args = [a for a in argv[1:] if a != "-v"]
    repo = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), "..", ".."))
    ck = Checker(repo)
    ck.find_calls()
    problems, warnings = [], ck.warnings
    files = {}
    for loc in LOCALES:
        base = os.path.join(repo, "sample", "data", "config", loc)
        files[(loc, "err")] = read_texts(os.path.join(base, "ERRORS.TXT"), problems) or {}
        files[(loc, "msg")] = read_texts(os.path.join(base, "MSGS.TXT"), problems) or {}
    for loc in LOCALES:
        for n in (3, 4, 5, 6):
            if n not in files[(loc, "err")]:
                problems.append("%s/ERRORS.TXT: no severity label %d" % (loc, n))
    seen = {}
    for src, line, nexpr, arglist, kind in ck.calls:
        where = "%s:%d" % (src.rel, line)
        nums = ck.number(src, nexpr)
        if nums is None:
            warnings.append("%s: number %r not resolved" % (where, nexpr))
            continue
        have = None
        if arglist is not None:
            have = [ck.kind(s, a, p) for s, a, p in arglist]
        for n in nums:
            seen.setdefault((kind, n), []).append((where, have, [a for _, a, _ in arglist or []]))
            # a known misfit is warned of until its call is changed
            sink = warnings if (src.rel, n) in KNOWN_MISFITS else problems
            for loc in LOCALES:
                fname = "%s/%s" % (loc, "ERRORS.TXT" if kind == "err" else "MSGS.TXT")
                text = files[(loc, kind)].get(n)
                if text is None:
                    problems.append("%s: %s has no text for %d" % (where, fname, n))
                    continue
                if have is None:
                    continue
                want = conversions(text)
                if isinstance(want, str):
                    problems.append("%s: %s text of %d: %s" % (where, fname, n, want))
                    continue
                if len(want) != len(have):
                    sink.append("%s: %s text of %d takes %d argument(s), the call passes %d: %r" %
                                    (where, fname, n, len(want), len(have), text))
                    continue
                for i, (w, h) in enumerate(zip(want, have)):
                    if not fits(w, h):
                        wanted = NAMES[w[0]] + (" of 32 bits" if w[0] == "N" else "")
                        sink.append("%s: %s text of %d: conversion %d takes %s, the call passes %s (%s)" %
                                        (where, fname, n, i + 1, wanted, NAMES[h], arglist[i][1]))
    if verbose:
        for (kind, n), uses in sorted(seen.items(), key=lambda x: (x[0][1], x[0][0])):
            for where, have, raw in uses:
                print("%s %d %s %s %s" % (kind, n, "".join(have) if have is not None else "-", where,
                                          " | ".join(raw)))
    for w in sorted(set(warnings)):
        print("warning: " + w)
    for p in sorted(set(problems)):
        print("problem: " + p)
    ncalls = len(ck.calls)
    if problems:
        print("%d problem(s) in %d reports" % (len(set(problems)), ncalls))
        return 1
    nknown = sum(1 for w in warnings if any(w.startswith(k[0] + ":") for k in KNOWN_MISFITS))
    print("numbered texts fit all %d reports (%d numbers)%s" %
          (ncalls, len(seen), ", but the known misfits warned of above" if nknown else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
