"""The custom tables of the resource library: reads resources/tables.txt and
writes each table in its binary record layout (little-endian, packed, names
zero-padded to their field) plus tables.rc, which names the files.

Each layout is written here once; the record sizes and field offsets are the
constants below, which the native tests check against the files.
"""

import shlex
import struct

TERMINATOR = 0xFFBB        # command of the last button, count of the last configuration
FINAL_BUTTON = "ZZZ_FINAL_BUTTON"
FINAL_CONFIG = "ZZZ_FINAL_CONFIG"

# type name -> (record size, "<" struct format); a field "Ns" is a zero-padded name.
LAYOUTS = {
    "BTABLE": (30, "<17sHH9s"),          # name, reserved, command, bitmap
    "BB_MASTERLIST": (52, "<33s17sH"),   # configuration, table, record count
    "BBCFGTABLE": (21, "<H17sH"),        # slot, button, label string id
    "GROUPSTABLE": (76, "<HH17sh17sH33sB"),  # index, flags, items, count, strings, handle, section, mark
    "ITEMSTABLE": (46, "<HHiIB33s"),     # index, type, default, value, mark, key
    "GRPTABLE": (38, "<H17s17sH"),       # page kind, bitmap, template, title id
}
ITEM_TYPES = {"int": 0, "string": 1}


class TableError(Exception):
    pass


def upper_key(name):
    """The button lookup's order: bytes through the upper-case map."""
    return name.upper().encode("latin-1")


def _name(text, size, where):
    data = text.encode("latin-1")
    if len(data) >= size:
        raise TableError("%s: %r does not fit %d bytes with its terminator" % (where, text, size))
    return data


def _int(word, where, low=0, high=0xFFFF):
    try:
        value = int(word, 0)
    except ValueError:
        raise TableError("%s: %r is not a number" % (where, word))
    if not low <= value <= high:
        raise TableError("%s: %d is out of range" % (where, value))
    return value


def read_source(path):
    """[(type, name, [(where, words)])] in file order."""
    sections = []
    with open(path, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            where = "%s:%d" % (path, number)
            try:
                words = shlex.split(line, comments=True)
            except ValueError as e:
                raise TableError("%s: %s" % (where, e))
            if not words:
                continue
            if words[0].startswith("["):
                text = " ".join(words)
                if not text.endswith("]") or len(text[1:-1].split()) != 2:
                    raise TableError("%s: a section is [TYPE NAME]" % where)
                kind, name = text[1:-1].split()
                if kind not in LAYOUTS:
                    raise TableError("%s: unknown table type %s" % (where, kind))
                sections.append((kind, name, []))
            elif not sections:
                raise TableError("%s: a record before the first section" % where)
            else:
                sections[-1][2].append((where, words))
    return sections


def _expect(where, words, count):
    if len(words) != count:
        raise TableError("%s: %d fields, %d expected" % (where, len(words), count))


def build(sections):
    """{(type, name): bytes} for every table of the source."""
    fmt = {k: struct.Struct(v[1]) for k, v in LAYOUTS.items()}
    for k, (size, _) in LAYOUTS.items():
        assert fmt[k].size == size, k
    by_name = {}
    for kind, name, records in sections:
        if (kind, name) in by_name:
            raise TableError("table %s %s given twice" % (kind, name))
        by_name[(kind, name)] = records
    out = {}

    def records_of(kind, name, where):
        if (kind, name) not in by_name:
            raise TableError("%s: no table %s %s" % (where, kind, name))
        return by_name[(kind, name)]

    for kind, name, records in sections:
        data = bytearray()
        if kind == "BTABLE":
            rows = []
            for where, w in records:
                _expect(where, w, 3)
                rows.append((w[0], _int(w[1], where), w[2], where))
            rows.sort(key=lambda r: upper_key(r[0]))
            for a, b in zip(rows, rows[1:]):
                if upper_key(a[0]) == upper_key(b[0]):
                    raise TableError("%s: button %s given twice" % (b[3], b[0]))
            if rows and upper_key(rows[-1][0]) >= upper_key(FINAL_BUTTON):
                raise TableError("%s: button %s sorts after the terminator" % (rows[-1][3], rows[-1][0]))
            for btn, command, bitmap, where in rows:
                if command == TERMINATOR:
                    raise TableError("%s: command 0x%X ends the table" % (where, TERMINATOR))
                data += fmt[kind].pack(_name(btn, 17, where), 0, command, _name(bitmap, 9, where))
            data += fmt[kind].pack(FINAL_BUTTON.encode(), 0, TERMINATOR, b"")
        elif kind == "BB_MASTERLIST":
            for where, w in records:
                _expect(where, w, 2)
                count = len(records_of("BBCFGTABLE", w[1], where))
                data += fmt[kind].pack(_name(w[0], 33, where), _name(w[1], 17, where), count)
            data += fmt[kind].pack(FINAL_CONFIG.encode(), b"", TERMINATOR)
        elif kind == "BBCFGTABLE":
            last = -1
            for where, w in records:
                _expect(where, w, 3)
                slot = _int(w[0], where, 0, 63)
                if slot <= last:
                    raise TableError("%s: slots are in ascending order" % where)
                last = slot
                if ("BTABLE", "BTN_TABLE") in by_name and not any(
                        upper_key(r[1][0]) == upper_key(w[1]) for r in by_name[("BTABLE", "BTN_TABLE")]):
                    raise TableError("%s: button %s is not in BTN_TABLE" % (where, w[1]))
                data += fmt[kind].pack(slot, _name(w[1], 17, where), _int(w[2], where))
        elif kind == "GROUPSTABLE":
            for index, (where, w) in enumerate(records):
                _expect(where, w, 4)
                count = len(records_of("ITEMSTABLE", w[1], where))
                data += fmt[kind].pack(index, _int(w[0], where), _name(w[1], 17, where), count,
                                       _name(w[2], 17, where), 0, _name(w[3], 33, where), 0)
        elif kind == "ITEMSTABLE":
            for index, (where, w) in enumerate(records):
                _expect(where, w, 3)
                if w[0] not in ITEM_TYPES:
                    raise TableError("%s: item type is int or string" % where)
                default = _int(w[1], where, -32768, 32767) if w[0] == "int" else 0
                data += fmt[kind].pack(index, ITEM_TYPES[w[0]], default, 0, 0, _name(w[2], 33, where))
        elif kind == "GRPTABLE":
            for where, w in records:
                _expect(where, w, 4)
                data += fmt[kind].pack(_int(w[0], where), _name(w[1], 17, where),
                                       _name(w[2], 17, where), _int(w[3], where))
        out[(kind, name)] = bytes(data)
    return out


def write_all(tables_file, out_dir, write):
    import os
    tables = build(read_source(tables_file))
    table_dir = os.path.join(out_dir, "tables")
    os.makedirs(table_dir, exist_ok=True)
    rc = ["// Generated by resources/gen/resgen.py from resources/tables.txt. Do not edit.\n"]
    for (kind, name), data in tables.items():
        file_name = "%s.bin" % name
        write(os.path.join(table_dir, file_name), data)
        rc.append('%s %s "tables/%s"\n' % (name, kind, file_name))
    write(os.path.join(out_dir, "tables.rc"), "".join(rc))
