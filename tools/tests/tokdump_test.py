"""tokdump: ESIS, counts only, and a missing file named in its message.
  tokdump_test.py TOKDUMP"""
import os
import sys

from toolcase import expect, finish, run, scratch, usage_cases, write

tokdump = sys.argv[1]
work = scratch("tokdump")
doc = os.path.join(work, "d.sgml")
write(doc, '<!DOCTYPE d [<!ELEMENT d - - (#PCDATA|e)*><!ELEMENT e - O EMPTY>]><d>one<e>two</d>\n')
bad = os.path.join(work, "bad.sgml")
write(bad, '<!DOCTYPE d [<!ELEMENT d - - (#PCDATA)>]><d>&nosuch;</d>\n')

usage_cases(tokdump, ["ESIS", "-n"])
for label, args, status, out, err in [
    ("ESIS", [doc], 0, ["(D\n-one\n(E\n)E\n-two\n)D\nC\n"], []),
    ("count only", ["-n", doc], 0, ["11 events\n", "1 start tags\n", "1 empty tags\n", "2 data\n", "C\n"], []),
    ("missing file", [os.path.join(work, "none.sgml")], 1, [], ["cannot open " + work + "/none.sgml"]),
    ("folder", [work], 1, [], ["is a directory"]),
    ("error in the document", [bad], 1, [], ["nosuch"]),
]:
    r = expect(label, run([tokdump] + args), status, out=out, err=err, no_err=["Error Number", "tokdump: : "])
expect("-e and -n together", run([tokdump, "-e", "-n", doc]), 2, err=["usage:"])
finish()
