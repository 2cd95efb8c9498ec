"""Runs a built tool and checks what it did: exit status, standard output and
standard error, each against an expectation of a case table. Shared by the
table-driven test of each tool."""
import os
import shutil
import subprocess
import sys

FAILURES = []


def run(args, cwd=None, env=None, stdin=None):
    p = subprocess.run(args, cwd=cwd, env=env, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=120)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def check(label, ok, detail=""):
    if not ok:
        FAILURES.append("%s: %s" % (label, detail))
        print("FAIL %s %s" % (label, detail))
    return ok


def expect(label, result, status=None, out=(), err=(), no_out=(), no_err=(), out_empty=False, err_empty=False):
    """result is (status, stdout, stderr); out/err list texts that must appear,
    no_out/no_err texts that must not."""
    rc, so, se = result
    shown = "\n  status %s\n  stdout %r\n  stderr %r" % (rc, so[:600], se[:600])
    good = status is None or rc == status
    good = good and all(t in so for t in out) and all(t in se for t in err)
    good = good and not any(t in so for t in no_out) and not any(t in se for t in no_err)
    good = good and (not out_empty or so == "") and (not err_empty or se == "")
    return check(label, good, shown)


def scratch(name):
    d = os.path.join(os.environ.get("TOOLTEST_WORK", "/tmp"), name)
    if os.path.isdir(d):
        shutil.rmtree(d)
    os.makedirs(d)
    return d


def write(path, text, encoding="latin-1"):
    with open(path, "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode(encoding))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def snapshot(folder):
    """Every file below a folder with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(root, n)
            files[os.path.relpath(p, folder)] = read(p)
    return files


def usage_cases(tool, words):
    """--help on standard output with status 0; a wrong option on standard
    error with status 2; the usage says what the tool does and has an example."""
    expect("--help", run([tool, "--help"]), 0, out=["usage:", "Example:"] + list(words), err_empty=True)
    expect("wrong option", run([tool, "--no-such-option"]), 2, err=["usage:"], out_empty=True)


def finish():
    if FAILURES:
        print("%d failed" % len(FAILURES))
        sys.exit(1)
    print("all passed")


# A small DTD of sections and paragraphs for fixtures.
DTD = ('<!DOCTYPE doc [<!ELEMENT doc - - (sect+)> <!ELEMENT sect - - (title, p*)>'
       '<!ELEMENT (title|p) - - (#PCDATA)> <!ATTLIST sect id CDATA #IMPLIED>]>\n')


def document(*sections):
    body = "".join('<sect id="s%d"><title>%s</title><p>%s</p></sect>\n' % (i + 1, t, p)
                   for i, (t, p) in enumerate(sections))
    return DTD + "<doc>\n" + body + "</doc>\n"
