"""folio-check --fix over many documents: printer forms of the published RFCs
in bench/documents, clean and with faults, the documents as they are, and
random lines that favour the bytes that shape and change lines. On each, with
and without -b and a margin given:
  - where nothing is repaired, the repaired text is the text as converted;
  - the repaired text, without annotation lines, repaired again (its margin
    is gone) is the same, with nothing repaired but the blank that folio
    writes after a form feed, unless a line of it is as long as the window,
    which reading it again cuts;
  - checked again, it has no finding of a kind that --fix repairs;
  - each repair in JSON names a kind of the table and a byte of its line;
  - --diff, read back by patch onto the text as converted, gives the
    repaired text, and says by its status whether they differ.
And a document of more repairs than the JSON report keeps in memory gives
every one of them."""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

binary = os.path.abspath(sys.argv[1])
generate = os.path.join(os.path.dirname(binary), "folio-generate")
documents = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                          "bench", "documents", "*.txt")))
patch = shutil.which("patch")
failures = []

# The kinds of repair, and the kinds of finding that none is left of.
repair_kinds = {"tab", "typographic", "line-number", "kept-margin", "form-feed",
                "form-feed-blank", "underline-blank", "trailing-blanks", "margin-digits"}
repaired_findings = {"line-number", "kept-margin", "form-feed", "underline-blank"}
window = 2048


def run(args, data=None):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def check(condition, what):
    if not condition:
        failures.append(what)


inputs = [("built-in", run([generate]).stdout)]
for path in documents:
    name = os.path.basename(path)
    with open(path, "rb") as f:
        inputs.append((name, f.read()))
    inputs.append((name + " in printer form", run([generate, path]).stdout))
    inputs.append((name + " with faults", run([generate, "-f", "100", "-s", "3", path]).stdout))
for seed in range(1, 13):
    inputs.append(("random %d" % seed, run([generate, "-r", "-s", str(seed)]).stdout))

work = tempfile.mkdtemp()
try:
    doc = os.path.join(work, "doc.txt")
    fixed_path = os.path.join(work, "fixed.txt")
    for options in ([], ["-b"], ["--margin=7"], ["-b", "--margin=2"]):
        for name, data in inputs:
            where = "%s %s" % (name, " ".join(options))
            with open(doc, "wb") as f:
                f.write(data)
            lines = data.split(b"\n")
            plain = run([binary, "--no-marks", "-o", "-", doc] + options).stdout
            fix = run([binary, "--fix", "--no-marks", "--format=json", "-o", "-", doc] + options)
            fixed = fix.stdout
            report = json.loads(fix.stderr.decode().splitlines()[0])
            repairs = report["repairs"]
            check(repairs or fixed == plain, where + ": text changed without a repair")
            for r in repairs:
                check(set(r) == {"line", "column", "kind", "was", "written"} and
                      r["kind"] in repair_kinds and r["column"] >= 1 and
                      r["column"] <= len(lines[r["line"] - 1]), where + ": repair %r" % r)
            with open(fixed_path, "wb") as f:
                f.write(fixed)
            again = run([binary, "--fix", "--no-marks", "--margin=0", "--format=json", "-o", "-",
                         fixed_path])
            second = json.loads(again.stderr.decode().splitlines()[0])
            if max([len(line) for line in fixed.split(b"\n")] + [0]) < window:
                check(again.stdout == fixed, where + ": repaired again, the text changed")
                check(all(r["kind"] == "form-feed-blank" for r in second["repairs"]),
                      where + ": repaired again: %r" % second["repairs"][:2])
            left = [f for f in second["findings"] if f["kind"] in repaired_findings or
                    (f["kind"] == "width" and ("trailing" in f["message"] or
                                               "form feed" in f["message"]))]
            check(not left, where + ": checked again: %r" % left[:2])
            diff = run([binary, "--diff", "--no-marks", doc] + options)
            check((diff.returncode == 1) == (fixed != plain) or report["errors"] > 0,
                  where + ": --diff exits %d" % diff.returncode)
            if patch is not None:
                converted = os.path.join(work, "converted.txt")
                with open(converted, "wb") as f:
                    f.write(plain)
                patched = subprocess.run([patch, "-s", "-o", "-", converted],
                                         input=diff.stdout, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE)
                check(patched.returncode == 0 and patched.stdout == fixed,
                      where + ": the diff read back by patch is not the repaired text")
    # More repairs than the JSON report keeps in memory (a megabyte): every
    # one of them, in order, in one object.
    many = 40000
    with open(doc, "wb") as f:
        f.write(b"Title\n" + b"".join(b"a\tline %d\n" % i for i in range(many)))
    fix = run([binary, "--fix", "--format=json", "-o", fixed_path, doc])
    report = json.loads(fix.stdout.decode())
    check([(r["line"], r["kind"]) for r in report["repairs"]] ==
          [(line, "tab") for line in range(2, many + 2)],
          "%d tabs: %d repairs in the report" % (many, len(report["repairs"])))
finally:
    shutil.rmtree(work)

for failure in failures[:20]:
    print(failure)
print("%d documents, %d failures%s" % (len(inputs), len(failures),
                                        "" if patch else " (no patch: the diff not read back)"))
sys.exit(1 if failures else 0)
