// folio-check --fix and --diff, run end to end: the repaired text of small
// documents, one or two for each repair, with the findings that remain and
// the count of the repairs exact; the repairs in JSON; the diff of the text
// as converted against the repaired text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

// One run of folio-check --fix and what it must give: both output streams and the exit status.
// Standard error is put together from `findings`, `repairs` and a closing count, so a case states
// only the parts that are its own.
struct FixCase {
    const char* why;
    std::vector<std::string> args;  ///< before -o - and the file
    // Written to doc.txt as it stands. The columns in `findings` count the bytes of this text from
    // 1, margin included, not those of the repaired text: the two-byte character after "caf" is
    // reported at column 32.
    std::string document;
    std::string text;      ///< the repaired text
    std::string findings;  ///< those that remain
    std::string repairs;   ///< the count of the repairs, after "doc.txt: "; empty for none
    // 1 where an error remains; repairs, or a note alone, leave it 0.
    int status;
};

// Shared by two cases. The section numbers stand behind 3 blanks, so a learnt margin of 3 keeps
// them whole, while the given margin of 4 cuts a digit from each: "1." becomes "." and "10."
// becomes "0.".
const std::string kNumberedHeadings = "   1.  Introduction\n\n      Text.\n   10.  References\n";

// In the first case the margin of 3 is gone before the tab is filled: 'a' is in column 1, so the
// tab becomes 7 blanks and 'b' stands in column 9. In the second the margin is 7 and the tab ends
// there, not at 8, which leaves just the two blanks after it. The underline of 9 columns under the
// 8 of "MUST NOT" counts as two underline repairs, one at the blank between the words and one past
// them.
std::vector<FixCase> fix_cases() {
    // Fits the limit of 72 columns by itself, but not with the 4 trailing blanks of its case,
    // which make 74; once they are removed no width finding may remain.
    const std::string x70(70, 'x');
    // One column past the limit. Behind a margin of 3 its last character is in input column 3 + 73
    // = 76, the column that the width findings name.
    const std::string x73(kMaxColumns + 1, 'x');
    return {
        {"a tab reaches the next multiple of 8 of the line as it is written",
         {},
         "   Title\n   a\tb\n",
         "Title\na       b\n",
         "",
         "1 repair: 1 tab",
         0},
        {"a tab inside the margin reaches no further than the margin's end",
         {},
         "       Title\n  \t  x\n",
         "Title\n  x\n",
         "",
         "1 repair: 1 tab",
         0},
        {"typographic characters become ASCII, other characters stay escapes",
         {},
         "   \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\xA6\xC2\xA0x\xC2\xADz \xE2\x80\xA2 "
         "caf\xC3\xA9\n",
         "-- \"q\"... xz o caf#@c3##@a9#\n",
         "doc.txt:1:32: error: character U+00E9 is not ASCII; its 2 bytes are written as "
         "escapes [non-ascii]\n",
         "7 repairs: 7 typographic characters",
         1},
        {"a form feed after text begins a line of its own, and keeps its columns",
         {},
         "   ab\fcd \x01\n",
         "ab\n\fcd #@01#\n",
         "doc.txt:1:10: error: byte 0x01 is not printable ASCII [character]\n",
         "1 repair: 1 form feed",
         1},
        {"a form feed that begins a line takes no column, and the line no margin",
         {},
         "   a\n\f   Title\n",
         "a\n\fTitle\n",
         "",
         "2 repairs: 1 kept margin, 1 form feed blank",
         0},
        {"a form feed that ends a line puts the page break before the next line",
         {},
         "   a\f\n   b\n",
         "a\n\fb\n",
         "",
         "2 repairs: 1 kept margin, 1 form feed",
         0},
        {"no page break is lost",
         {},
         "A\f\nB\f\nC\f\nD\n",
         "A\n\fB\n\fC\n\fD\n",
         "",
         "3 repairs: 3 form feeds",
         0},
        {"a line of several form feeds gives as many pages",
         {},
         "   a\fb\fc\n\f\f\n   d\n",
         "a\n\fb\n\fc\n\f\n\fd\n",
         "",
         "5 repairs: 1 kept margin, 3 form feeds, 1 form feed blank",
         0},
        {"a line number on a line that starts a page",
         {},
         "      x\n\f  12  Title\n",
         "x\n\fTitle\n",
         "",
         "2 repairs: 1 line number, 1 form feed blank",
         0},
        {"lines before the margin is learnt lose their numbers and blanks",
         {},
         "  12\n     \n   Title\n",
         "\n\nTitle\n",
         "",
         "2 repairs: 1 line number, 1 line's trailing blanks",
         0},
        {"the margin is learnt short of a section number",
         {},
         kNumberedHeadings,
         "1.  Introduction\n\n   Text.\n10.  References\n",
         "",
         "1 repair: 1 margin",
         0},
        {"a margin given wins",
         {"--margin=4"},
         kNumberedHeadings,
         ".  Introduction\n\n  Text.\n0.  References\n",
         "doc.txt:1:4: error: margin of 4 columns removes the digit '1' of the text "
         "[margin-digits]\n"
         "doc.txt:4:4: error: margin of 4 columns removes the digit '1' of the text "
         "[margin-digits]\n",
         "",
         1},
        {"a number that the margin takes for a line number keeps its note",
         {},
         "   12 December 2026\n      Text\n",
         "December 2026\nText\n",
         "doc.txt:1:4: note: a margin of 6 columns counts '12' as a line number; if it is "
         "text, use --margin=3 [margin-number]\n",
         "",
         0},
        {"an underline between the words and past them",
         {},
         "   MUST NOT\r   _________\n",
         "MUST NOT\n",
         "",
         "3 repairs: 2 underlines, 1 line's trailing blanks",
         0},
        {"an underline drawn with backspaces",
         {"-b"},
         "   M\bMU\bUS\bST\bT N\bNO\bOT\bT\r   ________\n",
         "MUST NOT\n",
         "",
         "1 repair: 1 underline",
         0},
        {"trailing blanks that made a line too wide",
         {},
         "   " + x70 + "    \n",
         x70 + "\n",
         "",
         "1 repair: 1 line's trailing blanks",
         0},
        {"what needs the author is marked and reported",
         {},
         "   " + x73 + "\n   \x01\n",
         "#@# next line is > 72 characters: 73\n" + x73 + "\n#@01#\n",
         "doc.txt:1:76: error: line is 73 columns wide (limit 72) [width]\n"
         "doc.txt:2:4: error: byte 0x01 is not printable ASCII [character]\n",
         "",
         1},
        {"or, with --no-marks, left",
         {"--no-marks"},
         "   " + x73 + "\t\n",
         x73 + "\n",
         "doc.txt:1:76: error: line is 73 columns wide (limit 72) [width]\n",
         "2 repairs: 1 tab, 1 line's trailing blanks",
         1},
    };
}

// Runs the program once for each case and compares both streams whole, so an extra or missing line
// fails as surely as a wrong one.
TEST(CheckFix, EachRepairGivesItsTextFindingsAndCount) {
    TempDir dir;
    for (const FixCase& c : fix_cases()) {
        SCOPED_TRACE(c.why);
        // The cases share one directory and one name; each document replaces the one before, which
        // is why every expected message can say doc.txt.
        write_file(dir.path() / "doc.txt", c.document);
        std::vector<std::string> args = {"--fix"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // With "-o -" the repaired text has standard output to itself, and the findings and the
        // count of repairs are expected on standard error.
        args.insert(args.end(), {"-o", "-", "doc.txt"});
        const Process p = run_check(dir.path(), args);
        EXPECT_EQ(p.out, c.text);
        // A file with nothing repaired gets no such line, rather than a count of 0.
        const std::string repairs =
            c.repairs.empty() ? "" : "folio-check: doc.txt: " + c.repairs + "\n";
        // The order is checked too: the findings, then the file's repairs, then the closing count
        // for one file.
        EXPECT_EQ(p.err, c.findings + repairs + closing_count(1, c.findings));
        EXPECT_EQ(p.status, c.status);
    }
}

// Each repair in JSON: the kind of finding it repairs, where it is (its
// column in the unit asked for) and what folio writes there and the repaired
// text instead; a check without --fix has no "repairs".
TEST(CheckFix, JsonListsEachRepair) {
    TempDir dir;
    write_file(dir.path() / "doc.txt", "   \xC3\xA9\tx\n\f   y \n");
    const std::string findings =
        "\"findings\":[{\"line\":1,\"column\":4,\"severity\":\"error\",\"kind\":\"non-ascii\","
        "\"message\":\"character U+00E9 is not ASCII; its 2 bytes are written as escapes\","
        "\"printed_column\":4,\"byte\":195,\"codepoint\":233}]";
    const std::string repairs =
        "\"repairs\":[{\"line\":1,\"column\":6,\"kind\":\"tab\",\"was\":\"#@09#\","
        "\"written\":\"      \"},{\"line\":2,\"column\":1,\"kind\":\"form-feed-blank\",\"was\":\" "
        "\","
        "\"written\":\"\"},{\"line\":2,\"column\":2,\"kind\":\"kept-margin\",\"was\":\"   \","
        "\"written\":\"\"},{\"line\":2,\"column\":6,\"kind\":\"trailing-blanks\",\"was\":\" \","
        "\"written\":\"\"}]";
    // Only the finding that remains is counted here, as one error; the four repairs add to none of
    // these counts.
    const std::string figures =
        ",\"lines\":2,\"pages\":2,\"margin\":3,\"errors\":1,\"warnings\":0,\"notes\":0,"
        "\"read_error\":null,\"write_error\":null}\n";
    const Process fixed = run_check(dir.path(), {"--fix", "--format=json", "doc.txt"});
    EXPECT_EQ(fixed.out, "{\"file\":\"doc.txt\"," + findings + "," + repairs + figures);
    // The repairs are in the JSON object, so no line of text repeats their count here.
    EXPECT_EQ(fixed.err, "");
    EXPECT_EQ(fixed.status, 1);
    // Counted in characters, the tab is the fifth: the character before it
    // is two bytes.
    const Process chars =
        run_check(dir.path(), {"--fix", "--format=json", "--column-unit=char", "doc.txt"});
    EXPECT_NE(chars.out.find("{\"line\":1,\"column\":5,\"kind\":\"tab\""), std::string::npos)
        << chars.out;
    const Process plain = run_check(dir.path(), {"--format=json", "doc.txt"});
    EXPECT_EQ(plain.out.find("repairs"), std::string::npos) << plain.out;
}

// --diff: the text as converted against the repaired one, on standard output
// with the findings of the repaired text on standard error; status 1 where
// they differ, or where an error remains.
TEST(CheckFix, DiffShowsEveryRepairAndItsStatus) {
    TempDir dir;
    write_file(dir.path() / "doc.txt",
               "   Title\n\n   a\tb\n   c\n   d\n   e\n   f\n   g\n   h\n   i\n   j \n");
    const Process diff = run_check(dir.path(), {"--diff", "doc.txt"});
    EXPECT_EQ(diff.out,
              "--- doc.txt (as converted)\n"
              "+++ doc.txt (repaired)\n"
              "@@ -1,6 +1,6 @@\n"
              " Title\n"
              " \n"
              "-a#@09#b\n"
              "+a       b\n"
              " c\n"
              " d\n"
              " e\n"
              "@@ -8,4 +8,4 @@\n"
              " g\n"
              " h\n"
              " i\n"
              "-j \n"
              "+j\n");
    EXPECT_EQ(diff.err, "folio-check: doc.txt: 2 repairs: 1 tab, 1 line's trailing blanks\n");
    // No error remains, so this status comes from the difference alone.
    EXPECT_EQ(diff.status, 1);
    // The diff names the -o file, which it does not write.
    const Process named = run_check(dir.path(), {"--diff", "-o", "out.txt", "doc.txt"});
    // The two header lines are 27 and 23 bytes long with their linefeeds, 50 in all.
    EXPECT_EQ(named.out.substr(0, 50), "--- out.txt (as converted)\n+++ out.txt (repaired)\n");
    EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
    // Standard input is kept for the second conversion.
    const Process piped = run_check(dir.path(), {"--diff", "--stdin-name=doc.txt", "-"},
                                    read_file(dir.path() / "doc.txt"));
    // --stdin-name gives the piped bytes the file's name, so even the header lines must be the
    // same as for the file.
    EXPECT_EQ(piped.out, diff.out);
    EXPECT_EQ(piped.status, 1);

    // The margin is taken off in both texts, so removing it is no difference and the diff stays
    // empty.
    write_file(dir.path() / "clean.txt", "   Title\n   text\n");
    write_file(dir.path() / "wide.txt", "   " + std::string(kMaxColumns + 1, 'x') + "\n");
    const Process clean = run_check(dir.path(), {"--diff", "clean.txt"});
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.status, 0);
    // The opposite of the first document: nothing can be repaired, so both texts are the same and
    // the diff is empty, yet the width error that remains makes the status 1.
    const Process wide = run_check(dir.path(), {"--diff", "wide.txt"});
    EXPECT_EQ(wide.out, "");
    EXPECT_EQ(wide.err,
              "wide.txt:1:76: error: line is 73 columns wide (limit 72) [width]\n"
              "folio-check: 1 file checked, 1 with errors: 1 error, 0 warnings\n");
    EXPECT_EQ(wide.status, 1);
}

// -o keeps its write-then-rename with --fix: the repaired text takes the
// place of the file only after a check that did not fail.
TEST(CheckFix, OutputIsReplacedByTheRepairedText) {
    TempDir dir;
    write_file(dir.path() / "doc.txt", "   a\tb\n");
    // Earlier contents, so that the test shows a replacement and not just a new file.
    write_file(dir.path() / "out.txt", "old\n");
    const Process p = run_check(dir.path(), {"--fix", "-o", "out.txt", "doc.txt"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "a       b\n");
    // A missing input gives status 2 and must not touch the output: the file still holds what the
    // first run wrote, neither emptied nor removed.
    const Process missing = run_check(dir.path(), {"--fix", "-o", "out.txt", "missing.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "a       b\n");
}

}  // namespace
