#!/usr/bin/env python3
"""Checks that the resource script holds everything the window code asks for.

Reads the resource script (resources/sxr.rc with the files it includes: the
generated path templates, pictures and tables) in both of its forms, the
library's and the program's (SXR_PROGRAM), and scans the sources of
winframe/, views/, graphics/, app/ and api/ for what they ask of it:

- string catalogs (`Pcatalog(status, source, first, last)`): every id of the
  range must have a non-empty string;
- single strings (`LoadStringA(instance, id, ...)`, `loadString(id, ...)`,
  `get(id)` on a catalog);
- resources by name: `LoadMenuA`, `LoadBitmapA`, `LoadIconA`, `LoadCursorA`,
  `LoadAcceleratorsA`, `FindResourceA`, `CreateDialogParamA`,
  `DialogBoxParamA` and the dialog base's `runModal`/`createModeless` with a
  literal name (or a constant naming one); names are matched without regard
  to case, as Windows does. A request through an instance whose expression
  names the program ("programInstance") is checked against the program's
  form only; every other against both.

It also checks the script against itself: catalog strings that name a
resource (menus, icons, templates, bitmaps, tables of the windows), the
names the custom tables hold (button bitmaps, configuration tables, item
tables, category pictures and page templates, label strings) and the icons
and pictures that dialog templates show.

Usage: check_resources.py REPO BUILD_RESOURCES_DIR [-v]. BUILD_RESOURCES_DIR
is the build tree's resources/ folder (pathtemplates.rc and generated/).
Exit status 1 lists the problems; a call whose argument is not a literal or
a constant of the scanned sources is skipped (listed with -v).
"""

import os
import re
import sys

SOURCE_DIRS = ["winframe", "views", "graphics", "app", "api"]
SOURCE_EXT = (".h", ".cpp", ".c")

SYSTEM_COMMANDS = {
    "SC_SIZE": 0xF000, "SC_MOVE": 0xF010, "SC_MINIMIZE": 0xF020, "SC_MAXIMIZE": 0xF030,
    "SC_NEXTWINDOW": 0xF040, "SC_PREVWINDOW": 0xF050, "SC_CLOSE": 0xF060, "SC_VSCROLL": 0xF070,
    "SC_HSCROLL": 0xF080, "SC_MOUSEMENU": 0xF090, "SC_KEYMENU": 0xF100, "SC_ARRANGE": 0xF110,
    "SC_RESTORE": 0xF120, "SC_TASKLIST": 0xF130,
}

# Strings whose text is the name of a resource the window asks for: id -> kind.
NAMES_BY_STRING = {
    **{i: "BITMAP" for i in range(2000, 2011)},
    2031: "ICON", 2032: "MENU", 2035: "DIALOG",
    2212: "DIALOG", 2213: "DIALOG", 2214: "DIALOG",
    2301: "@2302", 2303: "@2304",
    2412: "BITMAP", 2413: "BITMAP", 2414: "MENU", 2415: "ICON", 2424: "BITMAP",
    2619: "ICON", 2620: "MENU",
    2701: "DIALOG", 2702: "@2703",
    2801: "ICON", 2802: "MENU",
    3101: "MENU",
    3301: "DIALOG", 3302: "DIALOG", 3303: "BITMAP",
    3401: "BITMAP", 3402: "BITMAP", 3403: "BITMAP", 3404: "BITMAP",
}
# Catalog strings that name a button-bar configuration of BB_DEF_CONFIGS.
CONFIGS_BY_STRING = [2033, 2411, 2621, 2803, 3102]
LABEL_IDS = range(2309, 2338)

# Calls naming a resource: function -> (kind, index of the name argument).
NAMED_CALLS = {
    "LoadMenuA": ("MENU", 1), "LoadMenu": ("MENU", 1),
    "LoadBitmapA": ("BITMAP", 1), "LoadBitmap": ("BITMAP", 1),
    "LoadIconA": ("ICON", 1), "LoadIcon": ("ICON", 1),
    "LoadCursorA": ("CURSOR", 1), "LoadCursor": ("CURSOR", 1),
    "LoadAcceleratorsA": ("ACCELERATORS", 1), "LoadAccelerators": ("ACCELERATORS", 1),
    "CreateDialogParamA": ("DIALOG", 1), "DialogBoxParamA": ("DIALOG", 1),
    "CreateDialogA": ("DIALOG", 1), "DialogBoxA": ("DIALOG", 1),
    "runModal": ("DIALOG", 0), "createModeless": ("DIALOG", 0),
    "FindResourceA": ("*", 1), "FindResource": ("*", 1),
}
NULL_INSTANCES = {"nullptr", "NULL", "0"}


class Script:
    """The resources of one form of the script: strings and named resources."""

    def __init__(self):
        self.strings = {}      # id -> text
        self.named = {}        # (KIND, UPPER NAME) -> place
        self.dialog_refs = []  # (kind, name, place) shown by dialog controls
        self.problems = []

    def has(self, kind, name):
        return (kind, name.upper()) in self.named

    def has_any_kind(self, name):
        return any(n == name.upper() for (_, n) in self.named)


def _unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"n": "\n", "t": "\t", "\\": "\\", '"': '"', "r": "\r", "a": "\a"}.get(nxt, "\\" + nxt))
            i += 2
        elif c == '"' and i + 1 < len(text) and text[i + 1] == '"':
            out.append('"')
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _logical_lines(path, include_dirs, program, seen=None):
    """The script's lines after #include and #ifdef SXR_PROGRAM: (place, text)."""
    seen = seen or set()
    if path in seen:
        return
    seen.add(path)
    stack = []
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        place = "%s:%d" % (os.path.basename(path), number)
        s = line.strip()
        if s.startswith("#"):
            word = s[1:].strip().split()
            if not word:
                continue
            if word[0] in ("ifdef", "ifndef"):
                on = (word[1] == "SXR_PROGRAM") == program if word[1] == "SXR_PROGRAM" else False
                if word[1] == "SXR_PROGRAM":
                    on = program if word[0] == "ifdef" else not program
                stack.append(on)
            elif word[0] == "else":
                stack[-1] = not stack[-1]
            elif word[0] == "endif":
                stack.pop()
            elif word[0] == "include" and all(stack):
                m = re.match(r'#\s*include\s+"([^"]+)"', s)
                if m:
                    for d in [os.path.dirname(path)] + include_dirs:
                        candidate = os.path.join(d, m.group(1))
                        if os.path.exists(candidate):
                            yield from _logical_lines(candidate, include_dirs, program, seen)
                            break
                    else:
                        yield place, "#missing-include " + m.group(1)
            continue
        if all(stack):
            yield place, line


def read_script(script, include_dirs, program):
    res = Script()
    macros = {}
    in_strings = False
    block = None          # the statement that opened the current BEGIN, when a dialog
    depth = 0
    pending = None
    for place, line in _logical_lines(script, include_dirs, program):
        if line.startswith("#missing-include"):
            res.problems.append("%s: the script includes %s, which does not exist" % (place, line.split()[1]))
            continue
        code = re.sub(r"//.*$", "", line) if '"' not in line else line
        s = code.strip()
        if not s:
            continue
        if s.startswith("#define"):
            m = re.match(r"#define\s+(\w+)\(([^)]*)\)\s+(.*)", s)
            if m:
                macros[m.group(1)] = ([a.strip() for a in m.group(2).split(",")], m.group(3))
            continue
        m = re.match(r"(\w+)\((.*)\)\s*$", s)
        if m and m.group(1) in macros:
            params, body = macros[m.group(1)]
            args = _split_args(m.group(2))
            for p, a in zip(params, args):
                body = re.sub(r"\b%s\b" % re.escape(p), a.replace("\\", "\\\\"), body)
            s = body
        if s == "BEGIN":
            depth += 1
            if depth == 1:
                block = pending
            continue
        if s == "END":
            depth -= 1
            if depth == 0:
                in_strings = False
                block = None
            continue
        if depth == 0:
            if s == "STRINGTABLE":
                in_strings = True
                pending = None
                continue
            m = re.match(r'(\w+)\s+(\w+)(?:\s+(.*))?$', s)
            if m and not s.startswith(("STYLE", "CAPTION", "FONT", "CLASS", "LANGUAGE")):
                name, kind = m.group(1), m.group(2).upper()
                if kind in ("DIALOGEX",):
                    kind = "DIALOG"
                res.named[(kind, name.upper())] = place
                pending = kind
            continue
        if in_strings:
            m = re.match(r'(\w+)\s*,\s*"(.*)"\s*$', s)
            if not m:
                res.problems.append("%s: cannot read the string line %r" % (place, s))
                continue
            key = m.group(1)
            sid = SYSTEM_COMMANDS.get(key)
            if sid is None:
                try:
                    sid = int(key, 0)
                except ValueError:
                    res.problems.append("%s: unknown string id %s" % (place, key))
                    continue
            if sid in res.strings:
                res.problems.append("%s: string %d is given twice" % (place, sid))
            res.strings[sid] = _unescape(m.group(2))
        elif block == "DIALOG":
            m = re.match(r'ICON\s+"([^"]+)"', s)
            if m:
                res.dialog_refs.append(("ICON", m.group(1), place))
            m = re.match(r'CONTROL\s+"([^"]+)".*\bSS_BITMAP\b', s)
            if m:
                res.dialog_refs.append(("BITMAP", m.group(1), place))
    return res


def _split_args(text):
    args, depth, cur, quote = [], 0, [], None
    for c in text:
        if quote:
            cur.append(c)
            if c == quote:
                quote = None
            continue
        if c in "\"'":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            args.append("".join(cur).strip())
            cur = []
            continue
        cur.append(c)
    if cur or args:
        args.append("".join(cur).strip())
    return args


def _strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


class Sources:
    """The scanned sources and the integer constants they define."""

    def __init__(self, repo):
        self.files = []
        self.constants = {}
        self.texts = {}
        for d in SOURCE_DIRS:
            top = os.path.join(repo, d)
            for root, _, names in os.walk(top):
                for n in sorted(names):
                    if n.endswith(SOURCE_EXT):
                        path = os.path.join(root, n)
                        with open(path, encoding="latin-1") as f:
                            text = _strip_comments(f.read())
                        self.files.append((os.path.relpath(path, repo), text))
        number = r"(0x[0-9A-Fa-f]+|\d+)[uUlL]*"
        for _, text in self.files:
            for m in re.finditer(r"#define\s+(\w+)\s+\(?%s\)?\s*$" % number, text, re.M):
                self.constants[m.group(1)] = int(m.group(2), 0)
            # Named constants only: const and constexpr definitions and
            # enumerators, never plain assignments to variables.
            for m in re.finditer(r"\b(?:const|constexpr)\s+(?:[\w:]+\s+)+(\w+)\s*=\s*%s\s*[,;]" % number, text):
                self.constants.setdefault(m.group(1), int(m.group(2), 0))
            for body in re.finditer(r"\benum\b[^{;()]*\{([^}]*)\}", text):
                value = -1
                for item in body.group(1).split(","):
                    m = re.match(r"\s*(\w+)\s*(?:=\s*(.+?))?\s*$", item)
                    if not m:
                        continue
                    if m.group(2) is not None:
                        v = self.number(m.group(2))
                        if v is None:
                            value = None
                            continue
                        value = v
                    elif value is not None:
                        value += 1
                    if value is not None:
                        self.constants.setdefault(m.group(1), value)
            for m in re.finditer(r'#define\s+(\w+)\s+"((?:[^"\\]|\\.)*)"\s*$', text, re.M):
                self.texts[m.group(1)] = m.group(2)
            for m in re.finditer(r'\b((?:const|constexpr)\b[^;={}()]*?)\b(\w+)\s*(\[\s*\])?\s*=\s*"((?:[^"\\]|\\.)*)"\s*;', text):
                # A constant text: an array, a constexpr, or a pointer that is const itself.
                declared = m.group(1)
                if m.group(3) or "constexpr" in declared or re.search(r"\*\s*const\s*$", declared):
                    self.texts.setdefault(m.group(2), m.group(4))

    def text(self, expr):
        """A string literal, or a constant of the sources naming one."""
        lit = _literal(expr)
        if lit is not None:
            return lit
        return self.texts.get(expr.strip().split("::")[-1])

    def number(self, expr):
        expr = expr.strip()
        expr = re.sub(r"^\((?:u?int\d*_t|UINT|int|unsigned)\)\s*", "", expr)
        m = re.match(r"^(\w+)\s*([+-])\s*(\d+)$", expr)
        if m and m.group(1) in self.constants:
            v = self.constants[m.group(1)]
            return v + int(m.group(3)) if m.group(2) == "+" else v - int(m.group(3))
        if re.match(r"^(0x[0-9A-Fa-f]+|\d+)[uUlL]*$", expr):
            return int(expr.rstrip("uUlL"), 0)
        if expr in SYSTEM_COMMANDS:
            return SYSTEM_COMMANDS[expr]
        return self.constants.get(expr.split("::")[-1])


def _calls(text, name, declared=False):
    """(offset, [arguments]) of every call of name in text; with declared,
    also of objects declared with arguments ("Pcatalog c(...)")."""
    pattern = r"(?<![\w])%s%s\s*\(" % (re.escape(name), r"(?:\s+\w+)?" if declared else "")
    for m in re.finditer(pattern, text):
        start = m.end()
        depth, i = 1, start
        quote = None
        while i < len(text) and depth:
            c = text[i]
            if quote:
                if c == "\\":
                    i += 1
                elif c == quote:
                    quote = None
            elif c in "\"'":
                quote = c
            elif c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
            i += 1
        yield m.start(), _split_args(text[start:i - 1])


def _literal(arg):
    m = re.match(r'^"((?:[^"\\]|\\.)*)"$', arg.strip())
    return m.group(1) if m else None


def scan(sources, verbose):
    """What the code asks for: [(place, kind, value)] with kind 'range',
    'string' or a resource kind."""
    asks = []
    skipped = []
    for rel, text in sources.files:
        def place(pos):
            return "%s:%d" % (rel, text.count("\n", 0, pos) + 1)
        for pos, args in _calls(text, "Pcatalog", declared=True):
            if len(args) >= 4:
                first, last = sources.number(args[-2]), sources.number(args[-1])
                if first is not None and last is not None:
                    asks.append((place(pos), "range", (first, last), None))
                else:
                    skipped.append((place(pos), "catalog range " + ", ".join(args[-2:])))
        for fn, index in (("LoadStringA", 1), ("LoadString", 1), ("loadString", 0)):
            for pos, args in _calls(text, fn):
                if len(args) <= index or (fn != "loadString" and args[0] in NULL_INSTANCES):
                    continue
                sid = sources.number(args[index])
                if sid is None:
                    skipped.append((place(pos), "%s(%s)" % (fn, args[index])))
                else:
                    asks.append((place(pos), "string", sid, None))
        for m in re.finditer(r"\b(\w*(?:cat|Cat|catalog|Catalog|strings)\w*)\s*(?:->|\.)\s*get\s*\(\s*([^()]+?)\s*\)", text):
            sid = sources.number(m.group(2))
            if sid is not None and sid >= 10:
                asks.append((place(m.start()), "string", sid, None))
        for fn, (kind, index) in NAMED_CALLS.items():
            for pos, args in _calls(text, fn):
                if len(args) <= index:
                    continue
                if index == 1 and args[0] in NULL_INSTANCES:
                    continue
                name = sources.text(args[index])
                if name is None:
                    skipped.append((place(pos), "%s(%s)" % (fn, args[index])))
                    continue
                only = "program" if index == 1 and "program" in args[0].lower() else None
                if kind == "*":
                    rtype = sources.text(args[2]) if len(args) > 2 else None
                    if rtype is None:
                        skipped.append((place(pos), "%s type %s" % (fn, args[2] if len(args) > 2 else "")))
                        continue
                    asks.append((place(pos), rtype.upper(), name, only))
                else:
                    asks.append((place(pos), kind, name, only))
    if verbose:
        for p, what in skipped:
            print("skipped %s: %s" % (p, what))
    return asks


def check_asks(asks, forms):
    problems = []
    for place, kind, value, only in asks:
        for form, res in forms:
            if only and form != only:
                continue
            if kind == "range":
                first, last = value
                missing = [i for i in range(first, last + 1) if not res.strings.get(i)]
                if missing:
                    problems.append("%s: the %s lacks strings of the catalog %d-%d: %s" % (
                        place, form, first, last, _ranges(missing)))
            elif kind == "string":
                if not res.strings.get(value):
                    problems.append("%s: the %s has no string %d" % (place, form, value))
            elif not res.has(kind, value):
                problems.append("%s: the %s has no %s named %s" % (place, form, kind.lower(), value))
    return problems


def _ranges(ids):
    out, start, prev = [], None, None
    for i in ids:
        if start is None:
            start = prev = i
        elif i == prev + 1:
            prev = i
        else:
            out.append(str(start) if start == prev else "%d-%d" % (start, prev))
            start = prev = i
    if start is not None:
        out.append(str(start) if start == prev else "%d-%d" % (start, prev))
    return ", ".join(out)


def check_self(form, res, table_sections):
    """The script's own cross-references."""
    problems = []
    for sid, kind in sorted(NAMES_BY_STRING.items()):
        text = res.strings.get(sid)
        if not text:
            problems.append("the %s has no string %d, which names a resource" % (form, sid))
            continue
        if kind.startswith("@"):
            kind = res.strings.get(int(kind[1:]), "").upper()
        if not res.has(kind, text):
            problems.append("string %d names the %s %s, which the %s lacks" % (sid, kind.lower(), text, form))
    for kind, name, place in res.dialog_refs:
        if not res.has(kind, name):
            problems.append("%s: a dialog shows the %s %s, which the %s lacks" % (place, kind.lower(), name, form))
    tables = {(k, n): recs for k, n, recs in table_sections}
    configs = {w[0] for _, w in tables.get(("BB_MASTERLIST", "BB_DEF_CONFIGS"), [])}
    for sid in CONFIGS_BY_STRING:
        text = res.strings.get(sid)
        if text and text not in configs:
            problems.append("string %d names the configuration %r, which BB_DEF_CONFIGS lacks" % (sid, text))
    for (kind, name), recs in tables.items():
        if not res.has(kind, name):
            problems.append("the %s lacks the table %s %s" % (form, kind, name))
        for where, w in recs:
            refs = []
            if kind == "BTABLE":
                refs = [("BITMAP", w[2])]
            elif kind == "BB_MASTERLIST":
                refs = [("BBCFGTABLE", w[1])]
            elif kind == "GROUPSTABLE":
                refs = [("ITEMSTABLE", w[1])] + ([("STRTABLE", w[2])] if w[2] else [])
            elif kind == "GRPTABLE":
                refs = [("BITMAP", w[1]), ("DIALOG", w[2])]
                sid = int(w[3], 0)
                if not res.strings.get(sid):
                    problems.append("%s: the %s has no string %d, the title of the page" % (where, form, sid))
            elif kind == "BBCFGTABLE":
                sid = int(w[2], 0)
                if sid not in LABEL_IDS or not res.strings.get(sid):
                    problems.append("%s: label %d is not a button label string of the %s" % (where, sid, form))
            for rkind, rname in refs:
                if not res.has(rkind, rname):
                    problems.append("%s: the %s lacks the %s %s" % (where, form, rkind.lower(), rname))
    return problems


def main(argv):
    verbose = "-v" in argv
    argv = [a for a in argv if a != "-v"]
    if len(argv) != 3:
        sys.stderr.write("usage: check_resources.py REPO BUILD_RESOURCES_DIR [-v]\n")
        return 2
    repo, build_dir = argv[1], argv[2]
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import tables
    script = os.path.join(repo, "resources", "sxr.rc")
    include_dirs = [os.path.join(build_dir, "generated"), build_dir]
    forms = [("library", read_script(script, include_dirs, False)),
             ("program", read_script(script, include_dirs, True))]
    table_sections = tables.read_source(os.path.join(repo, "resources", "tables.txt"))
    problems = []
    for form, res in forms:
        problems += ["%s (%s)" % (p, form) for p in res.problems]
        problems += check_self(form, res, table_sections)
    sources = Sources(repo)
    asks = scan(sources, verbose)
    problems += check_asks(asks, forms)
    if verbose:
        for place, kind, value, only in asks:
            print("asks %s: %s %s%s" % (place, kind, value, " (program)" if only else ""))
    seen = set()
    for p in problems:
        if p not in seen:
            seen.add(p)
            print(p)
    lib = forms[0][1]
    print("%d problem(s); %d request(s) of %d source file(s) against %d strings and %d named resources" % (
        len(seen), len(asks), len(sources.files), len(lib.strings), len(lib.named)))
    return 1 if seen else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
