"""folio-check --format=json: every line a JSON object (RFC 8259, UTF-8) that
a real parser reads, one a file in order, whatever bytes the file names hold,
and the same findings as the text report."""
import json
import os
import re
import subprocess
import sys
import tempfile

binary = os.path.abspath(sys.argv[1])
# The kinds, in their table's order, as the usage text lists them for --ignore.
usage = " ".join(subprocess.run([binary, "--help"], stdout=subprocess.PIPE, check=True)
                 .stdout.decode().split())
kinds = re.search(r" of these kinds \(([^)]*)\) ", usage).group(1).split(", ")

# A document with a finding of every kind that goes on to the end: a margin
# of three columns, a tab, a grave accent, text in the margin, a wide line,
# and a last page of 60 lines.
every_kind = (b"   Title\n   a\tb`c\n xy margin\n   " + b"x" * 73 + b"\n"
              + b"   filler\n" * 56)
names = [
    b"draft-\xff\xfe.txt",              # not UTF-8
    b'q"b\\s\nnew\tline\x01.txt',       # quote, backslash, control bytes
    "caf\u00e9-\u20ac.txt".encode(),    # UTF-8, kept as it is
    b":a:1:b:.txt",                     # colons that would read as a finding's
]
stdin_doc = b"   `x\n   end"
# What the conversion changes in the text: a digit taken with the margin, an
# underline over a blank, a UTF-8 character, a form feed after the start of
# its line and the margin that the next line then keeps.
changed_text = (b"   Intro\n  13.1.  Requests\n   MUST NOT\r   ________\n   caf\xc3\xa9\n"
                b"   text\f\n   next\n")

# The figures of each kind, beside the members that every finding has.
figures = {"width": {"width", "limit"}, "page-length": {"page", "lines", "limit"},
           "character": {"byte"}, "non-ascii": {"byte", "codepoint"},
           "translated": {"byte", "to"}, "margin": {"margin", "byte"},
           "margin-digits": {"margin"}, "kept-margin": {"margin"}, "margin-number": {"margin"}}


def reject(constant):
    raise ValueError("not JSON: " + constant)


def objects(output):
    text = output.decode("utf-8")  # strict: the report is UTF-8
    assert text.endswith("\n"), text
    return [json.loads(line, parse_constant=reject) for line in text[:-1].split("\n")]


def escaped(name):
    """The name as the text lines show it: control bytes as C escapes, and a
    colon that starts the name or comes before a digit as \\x3a."""
    named = {0x07: b"a", 0x08: b"b", 0x09: b"t", 0x0A: b"n", 0x0B: b"v", 0x0C: b"f",
             0x0D: b"r", 0x5C: b"\\"}

    def forging(i):
        return name[i] == 0x3A and (i == 0 or name[i + 1:i + 2].isdigit())
    return b"".join(b"\\" + named[c] if c in named else
                    b"\\x%02x" % c if c < 0x20 or c == 0x7F or forging(i) else bytes([c])
                    for i, c in enumerate(name))


def text_line(name, f):
    name = escaped(name)
    column = b"" if f["column"] is None else b":%d" % f["column"]
    return b"%s:%d%s: %s: %s [%s]\n" % (name, f["line"], column, f["severity"].encode(),
                                         f["message"].encode(), f["kind"].encode())


with tempfile.TemporaryDirectory() as tmp:
    tmp = tmp.encode()
    for name in names:
        with open(os.path.join(tmp, name), "wb") as out:
            out.write(every_kind)
    args = names + [b"missing.txt", b"-"]
    run = subprocess.run([binary, "--format=json"] + args, cwd=tmp, input=stdin_doc,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert run.returncode == 2, run
    assert run.stderr == b"folio-check: missing.txt: No such file or directory\n", run.stderr
    reports = objects(run.stdout)
    assert [r["file"] for r in reports] == \
        [n.decode("utf-8", "replace") for n in names] + ["missing.txt", "<stdin>"]
    assert "\ufffd\ufffd" in reports[0]["file"]

    members = {"file", "lines", "pages", "margin", "errors", "warnings", "notes", "findings",
               "read_error", "write_error"}
    for r in reports:
        assert set(r) == members, r
        for f in r["findings"]:
            base = {"line", "column", "printed_column", "severity", "kind", "message"}
            assert base <= set(f) <= base | figures.get(f["kind"], set()), f
            assert isinstance(f["line"], int) and f["line"] >= 1, f
            assert f["column"] is None or (isinstance(f["column"], int) and f["column"] >= 1)
            assert f["kind"] in kinds and f["severity"] in ("error", "warning", "note"), f
            assert isinstance(f["message"], str) and f["message"], f
        assert r["errors"] == sum(f["severity"] == "error" for f in r["findings"])
        assert r["warnings"] == sum(f["severity"] == "warning" for f in r["findings"])
        assert r["notes"] == sum(f["severity"] == "note" for f in r["findings"])

    for r in reports[:len(names)]:
        assert (r["lines"], r["pages"], r["margin"]) == (60, 1, 3), r
        assert (r["errors"], r["warnings"], r["notes"], r["read_error"]) == (4, 1, 1, None), r
        assert [(f["kind"], f["line"], f["column"]) for f in r["findings"]] == [
            ("character", 2, 5), ("translated", 2, 7), ("margin", 3, 2), ("width", 4, 76),
            ("page-length", 59, None), ("no-form-feed", 59, None)], r["findings"]
        assert r["findings"][4]["message"] == "page 1 has 60 lines (limit 58)"
        character, translated, margin, width, page, note = r["findings"]
        assert note["severity"] == "note", note
        assert (character["byte"], "codepoint" in character) == (9, False), character
        assert (translated["byte"], translated["to"]) == (0x60, 0x27), translated
        assert (margin["margin"], margin["printed_column"]) == (3, 2), margin
        assert (width["width"], width["limit"], width["printed_column"]) == (73, 72, 76), width
        assert (page["page"], page["lines"], page["limit"]) == (1, 60, 58), page
    assert all(r["write_error"] is None for r in reports), reports
    missing = reports[len(names)]
    assert missing["read_error"] == "No such file or directory", missing
    assert (missing["findings"], missing["lines"], missing["pages"], missing["margin"]) == \
        ([], 0, 0, -1), missing
    stdin = reports[len(names) + 1]
    assert [(f["kind"], f["severity"]) for f in stdin["findings"]] == \
        [("translated", "warning"), ("no-linefeed", "warning")], stdin
    assert (stdin["lines"], stdin["errors"], stdin["warnings"]) == (2, 0, 2), stdin

    # The text report says the same, finding for finding.
    text = subprocess.run([binary] + args, cwd=tmp, input=stdin_doc, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    shown = args[:-1] + [b"<stdin>"]
    assert text.stdout == b"".join(text_line(n, f) for n, r in zip(shown, reports)
                                   for f in r["findings"]), text.stdout

    # With the converted text on standard output, the JSON is on standard error.
    piped = subprocess.run([binary, "--format=json", "-o", "-", names[0]], cwd=tmp,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert piped.returncode == 1, piped
    assert objects(piped.stderr) == reports[:1], piped.stderr
    assert piped.stdout.startswith(b"Title\n"), piped.stdout[:40]

    # A text of -o that cannot be written is abandoned, not the check: the
    # object has every finding, with the write's reason.
    full = subprocess.run([binary, "--format=json", "-o", "/dev/full", names[0]], cwd=tmp,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert full.returncode == 2, full
    assert full.stderr == b"folio-check: /dev/full: No space left on device\n", full.stderr
    [lost] = objects(full.stdout)
    assert lost["write_error"] == "No space left on device", lost
    assert {k: v for k, v in lost.items() if k != "write_error"} == \
        {k: v for k, v in reports[0].items() if k != "write_error"}, lost

    # The findings of what the conversion changes, with their figures.
    with open(os.path.join(tmp, b"changed.txt"), "wb") as out:
        out.write(changed_text)
    changed = objects(subprocess.run([binary, "--format=json", b"changed.txt"], cwd=tmp,
                                     stdout=subprocess.PIPE).stdout)[0]
    assert [(f["kind"], f["line"], f["column"], f["printed_column"])
            for f in changed["findings"]] == [
        ("margin-digits", 2, 3, 3), ("underline-blank", 3, 20, 8), ("non-ascii", 4, 7, 7),
        ("form-feed", 5, 8, 8), ("kept-margin", 6, None, None)], changed["findings"]
    digits, _, utf8, _, kept = changed["findings"]
    assert digits["margin"] == 3 and kept["margin"] == 3, (digits, kept)
    assert (utf8["byte"], utf8["codepoint"]) == (0xC3, 0xE9), utf8
    assert utf8["message"] == "character U+00E9 is not ASCII; its 2 bytes are written as escapes"

    # The pages: those that a page break closes, and the last one, unless it
    # is only the blank line that a closing form feed leaves, as folio's summary
    # counts them for a document that ends in one.
    for document, pages in [(b"", 0), (b"a\n", 1), (b"a\n\f\nb\n", 2), (b"a\n\f\nb\n\f\n", 2),
                            (b"a\n\f\nb\n\f   \n", 2), (b"a\n\f\nb\n\fEnd\n", 3),
                            (b"a\n\f\nb\f\nEnd\n", 3), (b"a\f\nb\f\nc\f\nd\n", 3)]:
        with open(os.path.join(tmp, b"pages.txt"), "wb") as out:
            out.write(document)
        [report] = objects(subprocess.run([binary, "--format=json", b"pages.txt"], cwd=tmp,
                                          stdout=subprocess.PIPE).stdout)
        assert report["pages"] == pages, (document, report)

    # Columns in characters: a UTF-8 sequence counts one, any other byte one.
    with open(os.path.join(tmp, b"chars.txt"), "wb") as out:
        out.write(b"   \xc3\xa9\xe2\x80\x94\xff`x\n")
    for unit, columns in [(b"byte", [4, 6, 9, 10]), (b"char", [4, 5, 6, 7])]:
        chars = objects(subprocess.run([binary, "--format=json", b"--column-unit=" + unit,
                                        b"chars.txt"], cwd=tmp, stdout=subprocess.PIPE).stdout)[0]
        assert [f["column"] for f in chars["findings"]] == columns, (unit, chars["findings"])

print("ok")
