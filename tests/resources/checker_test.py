#!/usr/bin/env python3
"""Runs the resource completeness checker on made-up trees: the real resource
script (with a change where a case needs one) and a window source that asks
for strings and resources; each case lists what the checker must report and
what it must not. Usage: checker_test.py REPO BUILD_RESOURCES_DIR."""

import os
import shutil
import subprocess
import sys
import tempfile

REPO, BUILD = sys.argv[1], sys.argv[2]
CHECKER = os.path.join(REPO, "resources", "gen", "check_resources.py")

FINE_SOURCE = r'''
#define PG_ACCEL_NAME "Svnix_Accel"
enum { BWIN_STR_FIRST = 2601, BWIN_STR_LAST = 2622, HELP_STATUS = 109 };
static const char kPrompt[] = "prompt_dlog";
void f(HINSTANCE res, HINSTANCE programInstance, Pg *g) {
    int st;
    Pcatalog *c = new (std::nothrow) Pcatalog(&st, g, BWIN_STR_FIRST, BWIN_STR_LAST);
    Pcatalog frame(&st, g, 2801, 2843);
    LoadStringA(res, HELP_STATUS, buf, 80);
    LoadCursorA(res, "cross");
    LoadCursor(nullptr, IDC_ARROW);           // a system cursor, not ours
    LoadCursorA(res, "HandCursor");
    LoadIconA(res, "SvxwinIcon");
    LoadMenuA(res, "hwin_menu");
    LoadBitmapA(res, "SrchExe_");
    FindResourceA(res, "Btn_Table", "btable");
    LoadAcceleratorsA(programInstance, PG_ACCEL_NAME);
    CreateDialogParamA(programInstance, "SVNIX", nullptr, proc, 0);
    dlg->runModal(kPrompt);
    dlg->runModal("DlogCancel");
    LoadStringA(res, SC_CLOSE, buf, 80);
    const char *t = catalog->get(2606);
}
'''

CASES = [
    # (name, replacements in sxr.rc, replacements in tables.txt, source, expected, forbidden, exit)
    ("every request is met", [], [], FINE_SOURCE,
     ["0 problem(s); 15 request(s)"], ["lacks", "has no"], 0),
    ("a catalog with a gap and an empty string",
     [('    2606, "Searching', '    2699, "Searching'), ('    2830, "mRecordJrnl"', '    2830, ""')], [], FINE_SOURCE,
     ["winframe/w.cpp:7: the library lacks strings of the catalog 2601-2622: 2606",
      "winframe/w.cpp:7: the program lacks strings of the catalog 2601-2622: 2606",
      "winframe/w.cpp:8: the library lacks strings of the catalog 2801-2843: 2830",
      "winframe/w.cpp:22: the library has no string 2606"], [], 1),
    ("missing resources by name, and what only the program holds",
     [], [], FINE_SOURCE + r'''
void g(HINSTANCE res) {
    LoadMenuA(res, "NO_SUCH_MENU");
    DialogBoxParamA(res, "SVNIX", nullptr, proc, 0);
    FindResourceA(res, "BTN_TABLE", "GRPTABLE");
    LoadStringA(res, 3999, buf, 80);
}
''',
     ["the library has no menu named NO_SUCH_MENU", "the program has no menu named NO_SUCH_MENU",
      "winframe/w.cpp:27: the library has no dialog named SVNIX",
      "the library has no grptable named BTN_TABLE", "the library has no string 3999"],
     ["winframe/w.cpp:17", "winframe/w.cpp:18:", "winframe/w.cpp:19", "w.cpp:27: the program"], 1),
    ("constants: enumerators count on, variables are no constants",
     [], [], r'''
enum Texts { TEXT_FIRST = 2401, TEXT_SECOND, TEXT_THIRD, TEXT_AFTER = TEXT_FIRST + 29 };
constexpr uint32_t kMissing = 3998;
static const char *const kMenu = "NO_MENU_OF_OURS";
void f(HINSTANCE res, Pcatalog *cat) {
    int i = 0;
    const char *menu = "ALSO_NOT_OURS";
    menu = "BWIN_MENU";
    LoadStringA(res, i, buf, 80);
    LoadStringA(res, TEXT_THIRD, buf, 80);
    LoadStringA(res, kMissing, buf, 80);
    Pcatalog c(&st, g, TEXT_FIRST, TEXT_AFTER);
    LoadMenuA(res, kMenu);
    LoadMenuA(res, menu);
}
''',
     ["w.cpp:11: the library has no string 3998", "w.cpp:13: the library has no menu named NO_MENU_OF_OURS",
      "4 problem(s); 4 request(s)"],
     ["string 0", "catalog", "ALSO_NOT_OURS"], 1),
    ("a string naming a resource that is not there",
     [('2032, "HWIN_MENU"', '2032, "HWIN_MENU2"'), ('2702, "DLOG_GROUPS"', '2702, "DLOG_GROUP"')], [], "",
     ["string 2032 names the menu HWIN_MENU2, which the library lacks",
      "string 2702 names the grptable DLOG_GROUP, which the library lacks"], [], 1),
    ("tables naming what the script lacks",
     [('ICON "TOC_TOP", -1', 'ICON "TOC_TOPP", -1')],
     [("SEARCH_EXECUTE      140  SRCHEXEC", "SEARCH_EXECUTE      140  SRCHEXEX"),
      ("0   OPEN_COLLECTION    2309  # Coll", "0   OPEN_COLLECTION    2299  # Coll"),
      ("1 BookGroup   GRP_BOOK    3202", "1 BookGroup   GRP_BOOKS   3202")], "",
     ["the library lacks the bitmap SRCHEXEX", "label 2299 is not a button label string",
      "the library lacks the dialog GRP_BOOKS", "a dialog shows the icon TOC_TOPP, which the library lacks"],
     [], 1),
]


def run_case(name, rc_changes, table_changes, source, expected, forbidden, status):
    with tempfile.TemporaryDirectory() as top:
        shutil.copytree(os.path.join(REPO, "resources"), os.path.join(top, "resources"),
                        ignore=shutil.ignore_patterns("pictures"))
        for file_name, changes in (("sxr.rc", rc_changes), ("tables.txt", table_changes)):
            path = os.path.join(top, "resources", file_name)
            with open(path, encoding="latin-1") as f:
                text = f.read()
            for old, new in changes:
                if old not in text:
                    return ["%s: %r is not in %s" % (name, old, file_name)]
                text = text.replace(old, new)
            with open(path, "w", encoding="latin-1") as f:
                f.write(text)
        os.makedirs(os.path.join(top, "winframe"))
        with open(os.path.join(top, "winframe", "w.cpp"), "w") as f:
            f.write(source)
        run = subprocess.run([sys.executable, CHECKER, top, BUILD], capture_output=True, text=True)
    out = run.stdout + run.stderr
    faults = []
    for e in expected:
        if e not in out:
            faults.append("%s: expected %r" % (name, e))
    for e in forbidden:
        if e in out:
            faults.append("%s: did not expect %r" % (name, e))
    if run.returncode != status:
        faults.append("%s: exit %d, expected %d" % (name, run.returncode, status))
    if faults:
        faults.append("%s: output was:\n%s" % (name, out))
    return faults


def main():
    faults = []
    for case in CASES:
        faults += run_case(*case)
    for f in faults:
        print(f)
    print("%d case(s), %d fault(s)" % (len(CASES), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
