// folio-check, run end to end: its findings on small documents, its exit
// statuses, its converted text against folio's golden outputs, and the JSON
// writer's escapes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "check/json.h"
#include "check/kinds.h"
#include "check/options.h"
#include "support.h"

namespace {

/// "width, margin, ...": the kinds in the order of their table.
std::string kind_names() {
    std::string names;
    for (size_t k = 0; k < kCheckKinds; ++k) {
        names += (k == 0 ? "" : ", ") + std::string(kind_info(static_cast<CheckKind>(k)).name);
    }
    return names;
}

/// "text, json, github or sarif": the formats in the order of their table.
std::string format_names() {
    std::string names;
    for (size_t i = 0; i < kCheckFormatCount; ++i) {
        names += (i == 0 ? "" : i + 1 == kCheckFormatCount ? " or " : ", ");
        names += kCheckFormats[i].name;
    }
    return names;
}

/// `text` with every run of blanks and line ends made one blank.
std::string one_line(const std::string& text) {
    std::istringstream words(text);
    std::string line;
    std::string word;
    while (words >> word) line += (line.empty() ? "" : " ") + word;
    return line;
}

// ---------------------------------------------------------------------------
// The findings of small documents, line by line. The documents have a
// margin of three columns.

struct FindingCase {
    const char* name;
    std::string document;
    std::string findings;  ///< the whole standard output
    int status;
    std::vector<std::string> options = {};  ///< before the file's name
};

std::vector<FindingCase> finding_cases() {
    const std::string line = "   text\n";
    return {
        {"clean", "   Title\n\n   " + std::string(kMaxColumns, 'x') + "\n", "", 0},
        {"width after the margin is removed", "   " + std::string(kMaxColumns + 1, 'x') + "\n",
         "doc.txt:1:76: error: line is 73 columns wide (limit 72) [width]\n", 1},
        {"margin learnt on a later line, line numbers before it",
         "\n  12\n   Title\n 7a line\n  8 kept\n",
         "doc.txt:2:3: error: line number stays in the text: a line before the margin is learnt "
         "is written whole [line-number]\n"
         "doc.txt:4:3: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n",
         1},
        {"columns of the merged line", "   a\tb`c\xC4\n   Bold\r   Bold x\x01\n",
         "doc.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n"
         "doc.txt:1:7: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n"
         "doc.txt:1:9: warning: byte 0xc4 is written as a hyphen (0x2d) [translated]\n"
         "doc.txt:2:18: error: byte 0x01 is not printable ASCII [character]\n",
         1},
        {"translated bytes only", "   `quoted'\n",
         "doc.txt:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n", 0},
        {"a closed page and the last page, at their 59th lines",
         repeat(line, kMaxPageLines + 2) + "\f" + repeat(line, kMaxPageLines + 1),
         "doc.txt:59: error: page 1 has 60 lines (limit 58) [page-length]\n"
         "doc.txt:61: warning: line starts a page and keeps its margin of 3 blanks; put the form "
         "feed on a line of its own [kept-margin]\n"
         "doc.txt:119: error: page 2 has 59 lines (limit 58) [page-length]\n",
         1},
        {"a last page of 58 lines",
         repeat(line, kMaxPageLines + 1) + "\f" + repeat(line, kMaxPageLines - 1),
         "doc.txt:59: error: page 1 has 59 lines (limit 58) [page-length]\n"
         "doc.txt:60: warning: line starts a page and keeps its margin of 3 blanks; put the form "
         "feed on a line of its own [kept-margin]\n",
         1},
        {"a line cut into pieces keeps its number, the next line its columns",
         line + "   " + std::string(2100, 'a') + "\n   \tz\n",
         "doc.txt:2:76: error: line is 2045 columns wide (limit 72) [width]\n"
         "doc.txt:2:2049: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n"
         "doc.txt:2:2049: warning: no linefeed within 2048 bytes: the line is cut into 2 pieces "
         "[no-linefeed]\n"
         "doc.txt:3:4: error: byte 0x09 is not printable ASCII [character]\n",
         1},
        {"a byte in a later piece, at its column in the whole line",
         "   " + std::string(2100, 'a') + "\x7f\n",
         "doc.txt:1:76: error: line is 2045 columns wide (limit 72) [width]\n"
         "doc.txt:1:2049: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n"
         "doc.txt:1:2104: error: byte 0x7f is not printable ASCII [character]\n"
         "doc.txt:1:2049: warning: no linefeed within 2048 bytes: the line is cut into 2 pieces "
         "[no-linefeed]\n",
         1},
        {"a cut line that ends the input, each piece checked as a line",
         line + std::string(4100, 'b'),
         "doc.txt:2:1: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n"
         "doc.txt:2:73: error: line is 2048 columns wide (limit 72) [width]\n"
         "doc.txt:2:2049: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n"
         "doc.txt:2:2121: error: line is 2048 columns wide (limit 72) [width]\n"
         "doc.txt:2:4097: error: left margin holds text in column 3; the line is kept whole "
         "[margin]\n"
         "doc.txt:2:2049: warning: no linefeed within 2048 bytes: the line is cut into 3 pieces, "
         "the last without linefeed [no-linefeed]\n",
         1},
        {"a last line without linefeed", line + "   end",
         "doc.txt:2: warning: last line has no linefeed [no-linefeed]\n", 0},
        {"an input that ends in a form feed", line + "\f", "", 0},
        {"the 50th carriage return ends the check",
         "   x" + repeat("\r", kMaxFragments - 1) + "\n   y" + repeat("\r", kMaxFragments) +
             "\n   \t\n",
         "doc.txt:2: error: line has a 50th carriage return (limit 49); the file is checked no "
         "further [overstrike]\n",
         1},
    };
}

// What the conversion does to the author's text, which folio counts as
// nothing: each kind on the smallest document that shows it, the figures
// in its message, and documents that come close but have none.
std::vector<FindingCase> changed_text_cases() {
    const std::string underline =
        ": warning: underline writes \"_\" where the text has no character; underline only the "
        "words [underline-blank]\n";
    const std::string digit = ": error: margin of 3 columns removes the digit ";
    const std::string feed = ": warning: form feed after the start of the line ";
    const std::string kept = ": warning: line starts a page and keeps its margin of 3 blanks";
    const std::string ownLine = "; put the form feed on a line of its own [kept-margin]\n";
    return {
        {"a numbered heading sets the margin a column too wide",
         "   3.  Protocol Overview\n\n   3.1.  Requests\n",
         "doc.txt:1:4: error: margin of 4 columns, learnt on this line, removes the digit '3' of "
         "the text; if the text starts in column 4, use --margin=3 [margin-digits]\n"
         "doc.txt:3:4: error: margin of 4 columns removes the digit '3' of the text "
         "[margin-digits]\n",
         1},
        {"a number that the text goes on from, not a line number glued to the text",
         "   Title\n  12text\n  1Network Working Group\n  2.  Intro\n  7/1/2026\n  1, 2 and 3\n"
         "  5Bold\r  5Bold\n",
         "doc.txt:2:3" + digit + "'1' of the text [margin-digits]\n" + "doc.txt:4:3" + digit +
             "'2' of the text [margin-digits]\n" + "doc.txt:5:3" + digit +
             "'7' of the text [margin-digits]\n" + "doc.txt:6:3" + digit +
             "'1' of the text [margin-digits]\n",
         1},
        {"line numbers of lines written whole", "  1\n   Title\n\f 12 text\n",
         "doc.txt:1:3: error: line number stays in the text: a line before the margin is learnt "
         "is written whole [line-number]\n"
         "doc.txt:3:3: error: line number stays in the text: a line that starts a page is "
         "written whole [line-number]\n",
         1},
        {"a form feed that shares its line with text", "   Title\n\f   Page two\n",
         "doc.txt:2" + kept + ownLine, 0},
        {"a form feed after the text moves the page break",
         "   Title\n   end of page\f\n   Page two\n",
         "doc.txt:2:15: warning: form feed after the start of the line moves the page break to "
         "line 3; put it on a line of its own [form-feed]\n"
         "doc.txt:3" +
             kept + " (a form feed of the line before)" + ownLine,
         0},
        // Between words, past the last word, over indentation, in a pass that
        // holds text, among three passes, around a lone underscore of the text.
        {"underlines where the text has no character",
         "   MUST NOT\r   ________\n   MUST\r   _______\n      text\r   _______\n"
         "   A sender ________ drop it.\r            MUST NOT\n   A B\r   ___\r   A B\n"
         "   a _ b\r   _____\n",
         "doc.txt:1:20" + underline + "doc.txt:2:16" + underline + "doc.txt:3:15" + underline +
             "doc.txt:4:17" + underline + "doc.txt:5:12" + underline + "doc.txt:6:14" + underline +
             "doc.txt:6:16" + underline,
         0},
        {"underscores of the text that no underline overstrikes",
         "   word\r   ____\n   MUST NOT\r   MUST NOT\n"
         "   ldap_init and __init__\r   ldap_init and __init__\n   snake_case\r   __________\n"
         "   a _ b\r   a _ b\n   x_y z\r   ___\n   ldap_init __init__ _\n",
         "", 0},
        {"UTF-8 characters one finding each, other bytes one a byte",
         "   caf\xc3\xa9 \xff \xe2\x80\x94 \xe2\x80 \xed\xa0\x80\n",
         "doc.txt:1:7: error: character U+00E9 is not ASCII; its 2 bytes are written as escapes "
         "[non-ascii]\n"
         "doc.txt:1:10: error: byte 0xff is not printable ASCII [character]\n"
         "doc.txt:1:12: error: character U+2014 is not ASCII; its 3 bytes are written as escapes "
         "[non-ascii]\n"
         "doc.txt:1:16: error: byte 0xe2 is not printable ASCII [character]\n"
         "doc.txt:1:17: error: byte 0x80 is not printable ASCII [character]\n"
         "doc.txt:1:19: error: byte 0xed is not printable ASCII [character]\n"
         "doc.txt:1:20: error: byte 0xa0 is not printable ASCII [character]\n"
         "doc.txt:1:21: error: byte 0x80 is not printable ASCII [character]\n",
         1},
        // 0xC4 leads the characters from U+0100 to U+013F, and is written as
        // a hyphen; alone, or before a byte that does not go on from it, it is
        // a translated byte.
        {"a character led by 0xC4, and 0xC4 alone",
         "   \xc4\x8c"
         "apek \xc4x \xc4\xc4\x80\n",
         "doc.txt:1:4: error: character U+010C is not ASCII; its first byte is written as a "
         "hyphen (0x2d), the other as an escape [non-ascii]\n"
         "doc.txt:1:11: warning: byte 0xc4 is written as a hyphen (0x2d) [translated]\n"
         "doc.txt:1:14: warning: byte 0xc4 is written as a hyphen (0x2d) [translated]\n"
         "doc.txt:1:15: error: character U+0100 is not ASCII; its first byte is written as a "
         "hyphen (0x2d), the other as an escape [non-ascii]\n",
         1},
        {"a width that escapes make", "   " + std::string(70, 'x') + "\xc3\xa9\n",
         "doc.txt:1:74: error: line is 80 columns wide (limit 72); 10 of them are escapes "
         "[width]\n"
         "doc.txt:1:74: error: character U+00E9 is not ASCII; its 2 bytes are written as escapes "
         "[non-ascii]\n",
         1},
        // Named only where the line is no wider than the limit without them.
        {"a width that trailing blanks make",
         "   " + std::string(70, 'x') + "     \n   " + std::string(71, 'x') + "  \n   " +
             std::string(80, 'x') + "  \n",
         "doc.txt:1:76: error: line is 75 columns wide (limit 72); 5 of them are trailing blanks "
         "[width]\n"
         "doc.txt:2:76: error: line is 73 columns wide (limit 72); 2 of them are trailing blanks "
         "[width]\n"
         "doc.txt:3:76: error: line is 82 columns wide (limit 72) [width]\n",
         1},
        // In the order of the printed line: the byte before the width, an
        // underline before a byte, a form feed between them.
        {"the findings of a line in the order of its columns",
         "   a\t" + std::string(70, 'x') + "\n   A B\t\r   ___\n   a`b\fc\xff\n   end\n",
         "doc.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n"
         "doc.txt:1:72: error: line is 76 columns wide (limit 72); 5 of them are escapes "
         "[width]\n"
         "doc.txt:2:13" +
             underline +
             "doc.txt:2:7: error: byte 0x09 is not printable ASCII [character]\n"
             "doc.txt:3:5: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n"
             "doc.txt:3:7" +
             feed +
             "moves the page break to line 4; put it on a line of its own [form-feed]\n"
             "doc.txt:3:9: error: byte 0xff is not printable ASCII [character]\n"
             "doc.txt:4" +
             kept + " (a form feed of the line before)" + ownLine,
         1},
        // The annotation names a column of the escape; the finding, the tab.
        {"a tab in the margin", "   Title\n\tText\n  \tText\nab \tText\n",
         "doc.txt:2:1: error: left margin holds byte 0x09, written as an escape: folio's "
         "annotation names column 2; the line is kept whole [margin]\n"
         "doc.txt:2:1: error: byte 0x09 is not printable ASCII [character]\n"
         "doc.txt:3:3: error: left margin holds byte 0x09, written as an escape: folio's "
         "annotation names column 3; the line is kept whole [margin]\n"
         "doc.txt:3:3: error: byte 0x09 is not printable ASCII [character]\n"
         "doc.txt:4:1: error: left margin holds text in column 2; the line is kept whole "
         "[margin]\n"
         "doc.txt:4:4: error: byte 0x09 is not printable ASCII [character]\n",
         1},
        {"a width that a moved page break makes",
         "   Title\n   x\f\n   " + std::string(70, 'y') + "\n",
         "doc.txt:2:5: warning: form feed after the start of the line moves the page break to "
         "line 3; put it on a line of its own [form-feed]\n"
         "doc.txt:3" +
             kept + " (a form feed of the line before)" + ownLine +
             "doc.txt:3:72: error: line is 74 columns wide (limit 72); 4 of them are a page break "
             "moved here and the margin it keeps [width]\n",
         1},
        // The form feed's own column is a blank of the line.
        {"a width that the page break of the line's own form feed makes",
         "   Title\n\f   " + std::string(70, 'y') + "\n",
         "doc.txt:2" + kept + ownLine +
             "doc.txt:2:72: error: line is 75 columns wide (limit 72); 5 of them are the page "
             "break, the form feed's own column and the margin it keeps [width]\n",
         1},
        // Three pages: A; B and C; D.
        {"form feeds whose page break is lost", "A\f\nB\f\nC\f\nD\n\fE\fF\n   ab\fcd\n",
         "doc.txt:1:2" + feed +
             "moves the page break to line 2; put it on a line of its own [form-feed]\n"
             "doc.txt:2:2" +
             feed +
             "loses its page break: the line already starts a page; put it on a line of its own "
             "[form-feed]\n"
             "doc.txt:3:2" +
             feed +
             "moves the page break to line 4; put it on a line of its own [form-feed]\n"
             "doc.txt:5:3" +
             feed +
             "loses its page break: the line already starts a page; put it on a line of its own "
             "[form-feed]\n"
             "doc.txt:6:6" +
             feed + "loses its page break: no line follows [form-feed]\n",
         0},
        // A form feed that ends the last line moves no page break anywhere.
        {"numbers, form feeds and underlines the conversion keeps as they are",
         "   Title\n\n   1.  Intro\n 12   text\n\f\n   Page two\n   word\r   ____\n   A-1\n   "
         "last\f\n",
         "", 0},
    };
}

/// Checks each case's document as doc.txt and holds folio-check to its
/// findings, closing count and status.
void expect_findings(const std::vector<FindingCase>& cases) {
    TempDir dir;
    for (const FindingCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.path() / "doc.txt", c.document);
        std::vector<std::string> args = c.options;
        args.push_back("doc.txt");
        const Process p = run_check(dir.path(), args);
        EXPECT_EQ(p.out, c.findings);
        EXPECT_EQ(p.err, closing_count(1, c.findings));
        EXPECT_EQ(p.status, c.status);
    }
}

// The notes: where the input looks like a formatter's text read the wrong
// way, once a file, after the finding that calls for it; each beside a
// document that comes close and has none.
std::vector<FindingCase> note_cases() {
    const std::string backspaces =
        "note: backspace overstrikes, as a formatter writes them for a terminal: give -b "
        "[backspaces]\n";
    const std::string escape =
        "note: a terminal escape sequence: groff writes none with -P-c [escape-sequence]\n";
    const std::string line = "   text\n";
    return {
        {"backspaces without -b, the note at the first", "   B\bBold\n   _\bu\n",
         "doc.txt:1:5: error: byte 0x08 is not printable ASCII [character]\n"
         "doc.txt:1:5: " +
             backspaces + "doc.txt:2:5: error: byte 0x08 is not printable ASCII [character]\n",
         1},
        {"backspaces with -b", "   B\bBold\n   _\bu\n", "", 0, {"-b"}},
        {"the note alone, its finding ignored",
         "   B\bBold\n",
         "doc.txt:1:5: " + backspaces,
         0,
         {"--ignore=character"}},
        {"escape sequences, with -b too",
         "   \x1b[1mBold\x1b[0m \x1b[4mu\n",
         "doc.txt:1:4: error: byte 0x1b is not printable ASCII [character]\n"
         "doc.txt:1:4: " +
             escape +
             "doc.txt:1:12: error: byte 0x1b is not printable ASCII [character]\n"
             "doc.txt:1:17: error: byte 0x1b is not printable ASCII [character]\n",
         1,
         {"-b"}},
        {"one page of 59 lines without a form feed", repeat(line, kMaxPageLines + 1),
         "doc.txt:59: error: page 1 has 59 lines (limit 58) [page-length]\n"
         "doc.txt:59: note: no form feed: the document is one page [no-form-feed]\n",
         1},
        {"a last page of 59 lines after a form feed", line + "\f\n" + repeat(line, kMaxPageLines),
         "doc.txt:60: error: page 2 has 59 lines (limit 58) [page-length]\n", 1},
        {"one page of 58 lines without a form feed", repeat(line, kMaxPageLines), "", 0},
        {"a number and blanks on the line that teaches the margin",
         "   12 December 2026\n   1  Introduction\n",
         "doc.txt:1:4: note: a margin of 6 columns counts '12' as a line number; if it is text, "
         "use --margin=3 [margin-number]\n",
         0},
        {"the same after a blank line, which the route of plain lines takes",
         "\n   12 December 2026\n   1  Introduction\n",
         "doc.txt:2:4: note: a margin of 6 columns counts '12' as a line number; if it is text, "
         "use --margin=3 [margin-number]\n",
         0},
        {"a line number, leading zeros and all", "  007   Title\n",
         "doc.txt:1:3: note: a margin of 8 columns counts '007' as a line number; if it is text, "
         "use --margin=2 [margin-number]\n",
         0},
        {"numbers after the margin is learnt", "   Title\n 12 December\n 5  x\n", "", 0},
        {"the margin given", "   12 December 2026\n", "", 0, {"--margin=3"}},
        {"a number on a line that starts a page", "\f   12 December 2026\n",
         "doc.txt:1:5: error: line number stays in the text: a line that starts a page is "
         "written whole [line-number]\n",
         1},
        {"notes count for no --max-warnings",
         "   12 December 2026\n",
         "doc.txt:1:4: note: a margin of 6 columns counts '12' as a line number; if it is text, "
         "use --margin=3 [margin-number]\n",
         0,
         {"--max-warnings=0"}},
        {"a note ignored", "   12 December 2026\n", "", 0, {"--ignore=margin-number"}},
    };
}

TEST(CheckFindings, NotesOnceAFileWithTheirNearMisses) { expect_findings(note_cases()); }

TEST(CheckFindings, WhatTheConversionChangesInTheText) { expect_findings(changed_text_cases()); }

TEST(CheckFindings, ExactLinesOfEachKind) { expect_findings(finding_cases()); }

TEST(CheckFindings, StandardInputIsNamedStdin) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\tb\n");
    const std::string input = "   `x\n";
    const std::string stdinFinding =
        "<stdin>:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-"}}) {
        const Process p = run_check(dir.path(), args, input);
        EXPECT_EQ(p.out, stdinFinding);
        EXPECT_EQ(p.status, 0);
    }
    const Process p = run_check(dir.path(), {"a.txt", "-"}, input);
    EXPECT_EQ(p.out,
              "a.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n" + stdinFinding);
    EXPECT_EQ(p.status, 1);
    // Or as --stdin-name names it, in every format and in its messages.
    const std::string named = "--stdin-name=draft.prt";
    const Process text = run_check(dir.path(), {named, "-"}, input);
    EXPECT_EQ(text.out, "draft.prt" + stdinFinding.substr(7));
    const Process github = run_check(dir.path(), {"--format=github", named}, input);
    EXPECT_EQ(github.out,
              "::warning file=draft.prt,line=1,col=4,title=folio-check translated::byte 0x60 is "
              "written as an apostrophe (0x27)\n");
    const Process json = run_check(dir.path(), {"--format=json", named}, input);
    EXPECT_EQ(json.out.rfind("{\"file\":\"draft.prt\",", 0), 0u) << json.out;
    const Process sarif = run_check(dir.path(), {"--format=sarif", named}, input);
    EXPECT_NE(sarif.out.find("{\"uri\":\"draft.prt\"}"), std::string::npos) << sarif.out;
    const Process twice = run_check(dir.path(), {named, "-", "-"}, input);
    EXPECT_EQ(twice.err.substr(0, twice.err.find('\n') + 1),
              "folio-check: draft.prt: standard input already read\n");
    EXPECT_EQ(twice.status, 2);
    const Process empty = run_check(dir.path(), {"--stdin-name=", "-"}, input);
    EXPECT_EQ(empty.err,
              "folio-check: --stdin-name takes a name, not ''\n"
              "Try 'folio-check --help' for more information.\n");
    EXPECT_EQ(empty.status, 2);
}

// A column in characters, for an editor that counts them: a UTF-8 sequence
// counts one, every other byte one (a tab, a carriage return, a stray byte),
// and the characters of a line's earlier pieces count, a sequence that the
// window cuts in two one of them.
TEST(CheckFindings, ColumnsInCharacters) {
    TempDir dir;
    const std::string cut = "   " + std::string(2044, 'a') + "\xe2\x80\x94\x01\n";
    write_file(dir.path() / "doc.txt",
               "   caf\xc3\xa9\t\xff\xf0\x9f\x98\x80`x\n   Bold\r   Bold \xc3\xa9\x01\n" + cut);
    const Process bytes = run_check(dir.path(), {"doc.txt"});
    const Process chars = run_check(dir.path(), {"--column-unit=char", "doc.txt"});
    const std::string utf8 = "is not ASCII; its 2 bytes are written as escapes [non-ascii]\n";
    const std::string byte = " is not printable ASCII [character]\n";
    const std::string cutLine =
        "error: left margin holds byte 0x80, written as an escape: folio's annotation names "
        "column 2; the line is kept whole [margin]\n";
    const std::string pieces =
        "warning: no linefeed within 2048 bytes: the line is cut into 2 pieces [no-linefeed]\n";
    // line, byte column, character column, what
    const std::vector<std::tuple<int, int, int, std::string>> findings = {
        {1, 7, 7, "error: character U+00E9 " + utf8},
        {1, 9, 8, "error: byte 0x09" + byte},
        {1, 10, 9, "error: byte 0xff" + byte},
        {1, 11, 10,
         "error: character U+1F600 is not ASCII; its 4 bytes are written as escapes "
         "[non-ascii]\n"},
        {1, 15, 11, "warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n"},
        {2, 17, 17, "error: character U+00E9 " + utf8},
        {2, 19, 18, "error: byte 0x01" + byte},
        {3, 76, 76, "error: line is 2049 columns wide (limit 72); 5 of them are escapes [width]\n"},
        // The dash that the window cuts after its first byte is one
        // character, 2048, whose bytes are told one by one.
        {3, 2048, 2048, "error: byte 0xe2" + byte},
        {3, 2049, 2048, cutLine},
        {3, 2049, 2048, "error: byte 0x80" + byte},
        {3, 2050, 2048, "error: byte 0x94" + byte},
        {3, 2051, 2049, "error: byte 0x01" + byte},
        {3, 2049, 2048, pieces},
    };
    std::string byteLines;
    std::string charLines;
    for (const auto& [line, column, charColumn, what] : findings) {
        const std::string place = "doc.txt:" + std::to_string(line) + ":";
        byteLines += place + std::to_string(column) + ": " + what;
        charLines += place + std::to_string(charColumn) + ": " + what;
    }
    EXPECT_EQ(bytes.out, byteLines);
    EXPECT_EQ(chars.out, charLines);
    EXPECT_EQ(chars.err, bytes.err);
    // A character that the window cuts after each of its bytes counts one,
    // as each of the bytes of a sequence that is not one counts one, for
    // the byte after it (0x01).
    for (const std::string sequence : {"\xc3\xa9", "\xe2\x80\x94", "\xf0\x9f\x98\x80",
                                       "\xe2\x80"
                                       "A"}) {
        const bool character = sequence.back() != 'A';
        for (size_t before = 1; before < sequence.size(); ++before) {
            SCOPED_TRACE(std::to_string(sequence.size()) + " bytes, " + std::to_string(before) +
                         " before the cut");
            write_file(dir.path() / "cut.txt",
                       "   " + std::string(kRawWindow - 3 - before, 'a') + sequence + "\x01\n");
            const Process p = run_check(dir.path(), {"--column-unit=char", "cut.txt"});
            const size_t byte = kRawWindow - before + sequence.size() + 1;
            const size_t column = character ? byte - sequence.size() + 1 : byte;
            EXPECT_NE(p.out.find("cut.txt:1:" + std::to_string(column) +
                                 ": error: byte 0x01 is not printable ASCII"),
                      std::string::npos)
                << p.out;
        }
    }
    const Process bad = run_check(dir.path(), {"--column-unit=screen", "doc.txt"});
    EXPECT_EQ(bad.err,
              "folio-check: unknown column unit 'screen' (byte or char)\n"
              "Try 'folio-check --help' for more information.\n");
    EXPECT_EQ(bad.status, 2);
}

// ---------------------------------------------------------------------------
// Exit statuses and messages.

struct StatusCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

/// Runs folio-check with each row's arguments in `dir` and holds it to the
/// row's status and streams; with `namedStreams`, its standard streams are
/// the files .stdin, .stdout and .stderr of `dir`, so that a row may name
/// them.
void expect_rows(const fs::path& dir, const std::vector<StatusCase>& cases,
                 bool namedStreams = false) {
    for (const StatusCase& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        RunSetup setup;
        setup.streamsInFolder = namedStreams;
        const Process p = run_program(FOLIO_CHECK_BINARY, dir, c.args, setup);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(p.err, c.err);
    }
}

TEST(CheckStatus, OfCleanErrorsWarningsUnreadableAndUsage) {
    TempDir dir;
    write_file(dir.path() / "clean.txt", "   clean\n");
    write_file(dir.path() / "bad.txt", "   \x80\n");
    write_file(dir.path() / "warn.txt", "   `\n");
    write_file(dir.path() / "-q", "   \x80\n");
    fs::create_directory(dir.path() / "folder");
    const std::string bad = "bad.txt:1:4: error: byte 0x80 is not printable ASCII [character]\n";
    const std::string warn =
        "warn.txt:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n";
    const std::string tryHelp = "Try 'folio-check --help' for more information.\n";
    const std::vector<StatusCase> cases = {
        {{"clean.txt"}, 0, "", ""},
        {{"clean.txt", "bad.txt"},
         1,
         bad,
         "folio-check: 2 files checked, 1 with errors: 1 error, 0 warnings\n"},
        {{"warn.txt", "clean.txt"},
         0,
         warn,
         "folio-check: 2 files checked, 0 with errors: 0 errors, 1 warning\n"},
        {{"bad.txt", "missing.txt", "warn.txt"},
         2,
         bad + warn,
         "folio-check: missing.txt: No such file or directory\n"
         "folio-check: 2 files checked, 1 with errors: 1 error, 1 warning\n"},
        {{"folder", "clean.txt"}, 2, "", "folio-check: folder: Is a directory\n"},
        {{"-q", "bad.txt", "warn.txt"}, 1, "", ""},
        {{"--quiet", "missing.txt"},
         2,
         "",
         "folio-check: missing.txt: No such file or directory\n"},
        {{"--", "-q"},
         1,
         "-q:1:4: error: byte 0x80 is not printable ASCII [character]\n",
         "folio-check: 1 file checked, 1 with errors: 1 error, 0 warnings\n"},
        {{"bad.txt", "--bogus"}, 2, "", "folio-check: unrecognized option '--bogus'\n" + tryHelp},
        {{"-x", "clean.txt"}, 2, "", "folio-check: invalid option -- 'x'\n" + tryHelp},
        {{"clean.txt", "-o"}, 2, "", "folio-check: option requires an argument -- 'o'\n" + tryHelp},
        {{"--format=xml", "clean.txt"},
         2,
         "",
         "folio-check: unknown format 'xml' (" + format_names() + ")\n" + tryHelp},
        {{"-o", "out.txt", "clean.txt", "bad.txt"},
         2,
         "",
         "folio-check: --output takes one input file\n" + tryHelp},
        {{"--no-marks", "clean.txt"}, 2, "", "folio-check: --no-marks needs --output\n" + tryHelp},
        {{"-o", "", "clean.txt"},
         2,
         "",
         "folio-check: --output takes a file name, not ''\n" + tryHelp},
        {{"--format=x\ty", "clean.txt"},
         2,
         "",
         "folio-check: unknown format 'x\\ty' (text, json, github or sarif)\n" + tryHelp},
        {{"-o", "/dev/full", "clean.txt"},
         2,
         "",
         "folio-check: /dev/full: No space left on device\n"},
        {{"-o", "nodir/out.txt", "clean.txt"},
         2,
         "",
         "folio-check: nodir/out.txt: No such file or directory\n"},
    };
    expect_rows(dir.path(), cases);
    EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
}

// An input that is the file the findings or the text go to would be read as
// it grows, without end; it is refused and the next input checked. The
// scratch files .stdout and .stderr are the program's standard output and
// error.
TEST(CheckStatus, NeverReadsTheFileItWritesTo) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\t\n");
    const std::string finding = "a.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n";
    const std::string refused = "folio-check: .stdout: input file is output file\n";
    const std::vector<StatusCase> cases = {
        {{".stdout", "a.txt"}, 2, finding, refused + closing_count(1, finding)},
        {{"-q", "-o", "-", ".stdout"}, 2, "", refused},
        {{"-o", "-", ".stderr"}, 2, "", "folio-check: .stderr: input file is output file\n"},
        {{"--format=json", ".stdout"},
         2,
         "{\"file\":\".stdout\",\"findings\":[],\"lines\":0,\"pages\":0,\"margin\":-1,"
         "\"errors\":0,\"warnings\":0,\"notes\":0,\"read_error\":\"input file is output "
         "file\",\"write_error\":null}\n",
         refused},
        // Nothing is written there: quiet, or the findings on the other stream.
        {{"-q", ".stdout"}, 0, "", ""},
        {{"-o", "-", "-q", ".stderr"}, 0, "", ""},
    };
    expect_rows(dir.path(), cases, true);
}

/// Runs `folio-check ARGS` through the shell in `dir`, its standard output
/// and error gathered, after `redirect` has been applied.
Process run_check_in_shell(const fs::path& dir, const std::string& args,
                           const std::string& redirect) {
    const std::string command = "cd '" + dir.string() + "' && '" FOLIO_CHECK_BINARY "' " + args +
                                " > .stdout 2> .stderr " + redirect;
    const int status = std::system(command.c_str());
    Process p;
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    p.out = read_file(dir / ".stdout");
    p.err = read_file(dir / ".stderr");
    return p;
}

// Standard input is read once, and a closed one is not an empty file; a file
// whose output cannot be opened still gets its JSON object; the output "-"
// is named as the stream it is.
TEST(CheckStatus, StandardStreamsNamedAndReadOnce) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\n");
    const std::string stdinFinding =
        "<stdin>:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n";
    Process p = run_check(dir.path(), {"-", "a.txt", "-"}, "   `x\n");
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, stdinFinding);
    EXPECT_EQ(p.err,
              "folio-check: -: standard input already read\n" + closing_count(2, stdinFinding));

    const std::string json =
        "{\"file\":\"<stdin>\",\"findings\":[],\"lines\":0,\"pages\":0,"
        "\"margin\":-1,\"errors\":0,\"warnings\":0,\"notes\":0,\"read_error\":";
    const std::string clean =
        "{\"file\":\"a.txt\",\"findings\":[],\"lines\":1,\"pages\":1,"
        "\"margin\":3,\"errors\":0,\"warnings\":0,\"notes\":0,\"read_error\":null,\"write_error\":"
        "null}\n";
    const struct {
        const char* args;
        const char* redirect;
        int status;
        std::string out;
        std::string err;
    } rows[] = {
        {"- a.txt", "<&-", 2, "", "folio-check: -: standard input is closed\n"},
        {"--format=json a.txt -", "<&-", 2,
         clean + json + "\"standard input is closed\",\"write_error\":null}\n",
         "folio-check: -: standard input is closed\n"},
        {"--format=json -o nodir/out.txt a.txt", "", 2,
         "{\"file\":\"a.txt\",\"findings\":[],\"lines\":0,\"pages\":0,\"margin\":-1,"
         "\"errors\":0,\"warnings\":0,\"notes\":0,\"read_error\":\"No such file or "
         "directory\",\"write_error\":null}\n",
         "folio-check: nodir/out.txt: No such file or directory\n"},
        {"-o - a.txt", "> /dev/full", 2, "",
         "folio-check: standard output: No space left on device\n"},
        // Refused, standard input is not read, so the second "-" is refused alike.
        {"- -", "< .stdout", 2, "",
         "folio-check: <stdin>: input file is output file\n"
         "folio-check: <stdin>: input file is output file\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.args) + " " + row.redirect);
        p = run_check_in_shell(dir.path(), row.args, row.redirect);
        EXPECT_EQ(p.status, row.status);
        EXPECT_EQ(p.out, row.out);
        EXPECT_EQ(p.err, row.err);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "nodir"));
}

// Under a limit of address space that lets the loader start the program but
// not take the memory of its start, it says so and fails. The limit is raised
// step by step from one the loader cannot start under; a machine where no
// step falls between the two skips the test.
TEST(CheckStatus, RunningOutOfMemoryAtStartFails) {
#ifdef FOLIO_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\n");
    long kib = 0;
    const Process p =
        run_at_smallest_start(FOLIO_CHECK_BINARY, dir.path(), {"-o", "out.txt", "a.txt"}, kib);
    if (kib == 0) GTEST_SKIP() << "the program starts under no limit tried";
    if (p.status == 0) {
        GTEST_SKIP() << "checked under the smallest limit that starts it: " << kib << " KiB";
    }
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "folio-check: out of memory\n");
    EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
}

TEST(CheckStatus, HelpAndVersion) {
    TempDir dir;
    for (const char* help : {"-h", "--help"}) {
        const Process p = run_check(dir.path(), {help, "--bogus-after-help-is-still-an-error"});
        EXPECT_EQ(p.status, 2);
        const Process q = run_check(dir.path(), {"missing.txt", help});
        EXPECT_EQ(q.status, 0);
        EXPECT_EQ(q.out.rfind("Usage: folio-check [OPTION]... [FILE]...\n", 0), 0u) << q.out;
        EXPECT_NE(q.out.find("--no-marks"), std::string::npos);
        // The formats and the kinds that --ignore takes, each of their
        // tables whole, filled into lines that fit a terminal.
        for (size_t k = 0; k < kCheckKinds; ++k) {
            EXPECT_NE(q.out.find(kind_info(static_cast<CheckKind>(k)).name), std::string::npos);
        }
        const std::string words = one_line(q.out);
        EXPECT_NE(words.find(" of these kinds (" + kind_names() + ") "), std::string::npos);
        for (size_t i = 0; i < kCheckFormatCount; ++i) {
            const std::string format = std::string(kCheckFormats[i].name) + kCheckFormats[i].usage;
            EXPECT_NE(words.find(format), std::string::npos) << format;
        }
        std::istringstream lines(q.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 78u) << line;
        }
        EXPECT_EQ(q.err, "");
    }
    const Process v = run_check(dir.path(), {"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "folio-check (folio) " FOLIO_VERSION "\n");
}

// Findings that cannot be written fail the check, and the text of -o then
// takes the place of no file: a new one is not made, an old one is kept.
// The JSON object of a clean file is a report too.
TEST(CheckStatus, LostFindingsFailAndReplaceNoFile) {
    TempDir dir;
    const struct {
        bool closed;  ///< standard output closed, else /dev/full
        const char* format;
        std::string doc;
        bool existing;  ///< out.txt exists before the check
    } rows[] = {
        {true, "--format=text", "   \x80\n", false},   {false, "--format=text", "   \x80\n", false},
        {false, "--format=text", "   \x80\n", true},   {false, "--format=json", "   clean\n", true},
        {false, "--format=sarif", "   clean\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.closed ? "closed " : "full ") + row.format +
                     (row.existing ? " existing" : ""));
        fs::remove(dir.path() / "out.txt");
        if (row.existing) write_file(dir.path() / "out.txt", "keep\n");
        RunSetup setup;
        setup.input = row.doc;
        if (row.closed) {
            setup.closed = {1};
        } else {
            setup.stdoutFile = "/dev/full";
        }
        const Process p =
            run_program(FOLIO_CHECK_BINARY, dir.path(), {row.format, "-o", "out.txt", "-"}, setup);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(names_in(dir.path()),
                  row.existing ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{});
        EXPECT_EQ(read_file(dir.path() / "out.txt"), row.existing ? "keep\n" : "");
    }
}

// With the text on standard output the findings go to standard error, and
// losing them there fails as it does on standard output.
TEST(CheckStatus, LostFindingsOnStandardErrorFail) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\n   `\n");
    const struct {
        const char* options;
        const char* redirect;
        int status;
    } rows[] = {
        {"-o -", "2> /dev/full", 2},
        {"-o -", "2>&-", 2},
        {"-q -o -", "2> /dev/full", 0},
        {"", "2> /dev/full > /dev/null", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.options) + " " + row.redirect);
        fs::remove(dir.path() / "out.txt");
        const std::string command = "cd '" + dir.path().string() +
                                    "' && '" FOLIO_CHECK_BINARY "' " + row.options +
                                    " a.txt > out.txt " + row.redirect;
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.status);
        if (row.options[0] != '\0') {
            EXPECT_EQ(read_file(dir.path() / "out.txt"), "a\n'\n");
        }
    }
}

// ---------------------------------------------------------------------------
// The formats of lines, text and GitHub's, on the same documents; names
// with bytes that would end a line or a GitHub property.

TEST(CheckFormats, TextAndGithubLinesOfTheSameDocuments) {
    TempDir dir;
    const std::string doc = "   a\tb`c\n   " + std::string(73, 'x') + "\n";
    const std::vector<std::string> names = {"a.txt", "odd%,:name.txt", "new\nline\x1b\\.txt",
                                            "::error file=README.md,line=1::forged",
                                            "x.txt:99:1: error: forged [width]"};
    for (const std::string& name : names) write_file(dir.path() / name, doc);
    const auto lines = [](const std::string& text, const std::string& github) {
        return std::vector<std::string>{
            text + ":1:5: error: byte 0x09 is not printable ASCII [character]\n" + text +
                ":1:7: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n" +
                text + ":2:76: error: line is 73 columns wide (limit 72) [width]\n",
            "::error file=" + github +
                ",line=1,col=5,title=folio-check character::byte 0x09 is not printable ASCII\n"
                "::warning file=" +
                github +
                ",line=1,col=7,title=folio-check translated::byte 0x60 is written as an "
                "apostrophe (0x27)\n"
                "::error file=" +
                github +
                ",line=2,col=76,title=folio-check width::line is 73 columns wide (limit 72)\n"};
    };
    const std::vector<std::string> a = lines("a.txt", "a.txt");
    const std::vector<std::string> odd = lines("odd%,:name.txt", "odd%25%2C%3Aname.txt");
    const std::vector<std::string> cut = lines("new\\nline\\x1b\\\\.txt", "new%0Aline\x1b\\.txt");
    // Names that would read as a workflow command, or as a finding of line
    // 99 of x.txt: a colon that starts a name or comes before a digit is
    // escaped.
    const std::vector<std::string> command =
        lines("\\x3a:error file=README.md,line=1::forged",
              "%3A%3Aerror file=README.md%2Cline=1%3A%3Aforged");
    const std::vector<std::string> finding = lines("x.txt\\x3a99\\x3a1: error: forged [width]",
                                                   "x.txt%3A99%3A1%3A error%3A forged [width]");
    std::vector<std::string> args = names;
    const Process text = run_check(dir.path(), args);
    EXPECT_EQ(text.out, a[0] + odd[0] + cut[0] + command[0] + finding[0]);
    EXPECT_EQ(text.err, "folio-check: 5 files checked, 5 with errors: 10 errors, 5 warnings\n");
    EXPECT_EQ(text.status, 1);
    args.push_back("--format=github");
    const Process github = run_check(dir.path(), args);
    EXPECT_EQ(github.out, a[1] + odd[1] + cut[1] + command[1] + finding[1]);
    EXPECT_EQ(github.err, "");  // no closing count: the annotations are counted where shown
    EXPECT_EQ(github.status, 1);
}

// ---------------------------------------------------------------------------
// The controls: --max-warnings and --ignore.

TEST(CheckControls, StatusesOfMaxWarningsAndIgnore) {
    TempDir dir;
    write_file(dir.path() / "clean.txt", "   clean\n");
    write_file(dir.path() / "warn2.txt", "   `x`\n");
    write_file(dir.path() / "bad.txt", "   \x80\t\n");
    write_file(dir.path() / "names.txt",
               "   \xc4\x8c"
               "apek and Dvo\xc5\x99\xc3\xa1k\n");
    write_file(dir.path() / "mixed.txt", "   caf\xc3\xa9\tx \xff\n");
    // Checked no further than its 50th carriage return: a tab, a wide line.
    write_file(dir.path() / "cr50.txt", "   a\n   b" + repeat("\r", kMaxFragments) + "\n   \t" +
                                            std::string(80, 'x') + "\n");
    write_file(dir.path() / "numbered.txt", "\f  12 hello\n");
    const std::string stopped =
        "folio-check: overstrike cannot be ignored: the check of a file "
        "stops there\n";
    const std::string numbered =
        "numbered.txt:1:4: error: line number stays in the text: a line that starts a page is "
        "written whole [line-number]\n";
    const std::string warn2 =
        "warn2.txt:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n"
        "warn2.txt:1:6: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n";
    const std::string twoWarnings =
        "folio-check: 1 file checked, 0 with errors: 0 errors, 2 warnings\n";
    const std::string tryHelp = "Try 'folio-check --help' for more information.\n";
    const std::string kinds = "(" + kind_names() + ")\n";
    const std::vector<StatusCase> cases = {
        {{"--max-warnings=2", "warn2.txt"}, 0, warn2, twoWarnings},
        {{"--max-warnings=1", "warn2.txt"},
         1,
         warn2,
         "folio-check: 1 file checked, 0 with errors: 0 errors, 2 warnings; more warnings than "
         "--max-warnings=1 allows\n"},
        // The errors decide, and the count says nothing of the warnings.
        {{"--max-warnings=1", "warn2.txt", "bad.txt"},
         1,
         warn2 + "bad.txt:1:4: error: byte 0x80 is not printable ASCII [character]\n"
                 "bad.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n",
         "folio-check: 2 files checked, 1 with errors: 2 errors, 2 warnings\n"},
        {{"--max-warnings", "0", "clean.txt", "clean.txt"}, 0, "", ""},
        {{"-q", "--max-warnings=1", "warn2.txt"}, 1, "", ""},
        {{"--max-warnings=1", "warn2.txt", "missing.txt"},
         2,
         warn2,
         "folio-check: missing.txt: No such file or directory\n" + twoWarnings},
        {{"--ignore=translated", "--max-warnings=0", "warn2.txt"}, 0, "", ""},
        {{"--ignore=character", "bad.txt"}, 0, "", ""},
        // Names in UTF-8 may be let through; a tab and a stray byte still fail.
        {{"--ignore=non-ascii", "names.txt"}, 0, "", ""},
        {{"--ignore=non-ascii", "mixed.txt"},
         1,
         "mixed.txt:1:9: error: byte 0x09 is not printable ASCII [character]\n"
         "mixed.txt:1:12: error: byte 0xff is not printable ASCII [character]\n",
         "folio-check: 1 file checked, 1 with errors: 2 errors, 0 warnings\n"},
        {{"--ignore=character", "mixed.txt"},
         1,
         "mixed.txt:1:7: error: character U+00E9 is not ASCII; its 2 bytes are written as "
         "escapes [non-ascii]\n",
         "folio-check: 1 file checked, 1 with errors: 1 error, 0 warnings\n"},
        {{"--ignore=width,character", "--ignore=translated", "bad.txt", "warn2.txt"}, 0, "", ""},
        {{"--format=json", "--ignore=translated", "warn2.txt"},
         0,
         "{\"file\":\"warn2.txt\",\"findings\":[],\"lines\":1,\"pages\":1,\"margin\":3,"
         "\"errors\":0,\"warnings\":0,\"notes\":0,\"read_error\":null,\"write_error\":null}\n",
         ""},
        {{"--ignore=bogus", "bad.txt"},
         2,
         "",
         "folio-check: unknown kind 'bogus' " + kinds + tryHelp},
        {{"--ignore=width,", "bad.txt"}, 2, "", "folio-check: unknown kind '' " + kinds + tryHelp},
        {{"--max-warnings=-1", "bad.txt"},
         2,
         "",
         "folio-check: --max-warnings takes a number of 0 or more, not '-1'\n" + tryHelp},
        {{"--max-warnings=2x", "bad.txt"},
         2,
         "",
         "folio-check: --max-warnings takes a number of 0 or more, not '2x'\n" + tryHelp},
        {{"--margin=-1", "bad.txt"},
         2,
         "",
         "folio-check: --margin takes a number from 0 to 2048, not '-1'\n" + tryHelp},
        {{"--margin=three", "bad.txt"},
         2,
         "",
         "folio-check: --margin takes a number from 0 to 2048, not 'three'\n" + tryHelp},
        {{"--margin=", "bad.txt"},
         2,
         "",
         "folio-check: --margin takes a number from 0 to 2048, not ''\n" + tryHelp},
        {{"--margin=99999999999999999999", "bad.txt"},
         2,
         "",
         "folio-check: --margin takes a number from 0 to 2048, not '99999999999999999999'\n" +
             tryHelp},
        {{"bad.txt", "--margin"},
         2,
         "",
         "folio-check: option '--margin' requires an argument\n" + tryHelp},
        {{"-b", "--margin=3", "clean.txt"}, 0, "", ""},
        // A check that stopped early never passes.
        {{"--ignore=overstrike", "-o", "out.txt", "cr50.txt"}, 2, "", stopped + tryHelp},
        {{"--format=json", "--ignore=width,overstrike", "cr50.txt"}, 2, "", stopped + tryHelp},
        // The widest margins: none is wider than a line can be.
        {{"--margin=2048", "numbered.txt"}, 1, numbered, closing_count(1, numbered)},
        {{"--margin=2049", "numbered.txt"},
         2,
         "",
         "folio-check: --margin takes a number from 0 to 2048, not '2049'\n" + tryHelp},
        {{"--margin=9223372036854775807", "numbered.txt"},
         2,
         "",
         "folio-check: --margin takes a number from 0 to 2048, not '9223372036854775807'\n" +
             tryHelp},
        // Values shown as names are: no control byte reaches the terminal.
        {{"--ignore=width,a\x1b[2Jb", "bad.txt"},
         2,
         "",
         "folio-check: unknown kind 'a\\x1b[2Jb' " + kinds + tryHelp},
        {{"--margin=1\n2", "bad.txt"},
         2,
         "",
         "folio-check: --margin takes a number from 0 to 2048, not '1\\n2'\n" + tryHelp},
        {{"--max-warnings=\x7f", "bad.txt"},
         2,
         "",
         "folio-check: --max-warnings takes a number of 0 or more, not '\\x7f'\n" + tryHelp},
    };
    expect_rows(dir.path(), cases);
    EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
}

// ---------------------------------------------------------------------------
// The conversion that folio-check may be asked for and folio never makes: a
// margin given, and strikes drawn with backspaces merged. Each row gives the
// converted text (-o -) and the findings, which then go to standard error.

struct ConversionCase {
    const char* why;
    std::vector<std::string> args;
    std::string document;
    std::string text;
    std::string findings;
    int status;
};

/// A numbered heading as the first line with text: folio learns a margin one
/// column too wide and takes the heading's digit with it.
const std::string kNumberedHeadings =
    "   3.  Protocol Overview\n\n   The client sends a request.\n\n   3.1.  Requests\n";

const std::string kUnderlineBlank =
    ": warning: underline writes \"_\" where the text has no character; underline only the "
    "words [underline-blank]\n";

std::vector<ConversionCase> conversion_cases() {
    const std::string struck = "   N\bNA\bAM\bME\bE\n   _\bf_\bi_\bl_\be \tx\n";
    return {
        {"the margin learnt from a numbered heading",
         {},
         kNumberedHeadings,
         ".  Protocol Overview\n\n#@# next line has nonblanks in left margin in column: 4\n"
         "   The client sends a request.\n\n.1.  Requests\n",
         "doc.txt:1:4: error: margin of 4 columns, learnt on this line, removes the digit '3' of "
         "the text; if the text starts in column 4, use --margin=3 [margin-digits]\n"
         "doc.txt:3:4: error: left margin holds text in column 4; the line is kept whole "
         "[margin]\n"
         "doc.txt:5:4: error: margin of 4 columns removes the digit '3' of the text "
         "[margin-digits]\n",
         1},
        {"the margin given",
         {"--margin=3"},
         kNumberedHeadings,
         "3.  Protocol Overview\n\nThe client sends a request.\n\n3.1.  Requests\n",
         "",
         0},
        {"a margin of 0 removes nothing",
         {"--margin", "0"},
         kNumberedHeadings,
         kNumberedHeadings,
         "",
         0},
        {"a margin wider than the text, and a line that starts a page",
         {"--margin=5"},
         "   3.  Protocol Overview\n  12\n\f   x\n",
         "#@# next line has nonblanks in left margin in column: 5\n"
         "   3.  Protocol Overview\n\n\f    x\n",
         "doc.txt:1:5: error: left margin holds text in column 5; the line is kept whole "
         "[margin]\n",
         1},
        {"the width after the margin given",
         {"--margin=1"},
         "   " + std::string(kMaxColumns, 'x') + "\n",
         "#@# next line is > 72 characters: 74\n  " + std::string(kMaxColumns, 'x') + "\n",
         "doc.txt:1:74: error: line is 74 columns wide (limit 72) [width]\n",
         1},
        {"backspaces without -b are escapes, with a note at the first",
         {},
         "   b\bb_\bx\n",
         "b#@08#b_#@08#x\n",
         "doc.txt:1:5: error: byte 0x08 is not printable ASCII [character]\n"
         "doc.txt:1:5: note: backspace overstrikes, as a formatter writes them for a terminal: "
         "give -b [backspaces]\n"
         "doc.txt:1:8: error: byte 0x08 is not printable ASCII [character]\n",
         1},
        {"bold and underline merged, a tab at its byte of the input line",
         {"-b"},
         struck,
         "NAME\nfile #@09#x\n",
         "doc.txt:2:17: error: byte 0x09 is not printable ASCII [character]\n",
         1},
        // A run of underscores that text overstrikes is an underline, in a
        // pass of its own or drawn with backspaces ("_\bA", a bare "_" for a
        // blank, as groff's .cu writes); an underscore struck again keeps its
        // column; the text's own underscores ("_\b_") and underscores after
        // their letters stay clean.
        {"underlines where the text has no character, from backspaces",
         {"-b"},
         "   M\bMU\bUS\bST\bT N\bNO\bOT\bT\r   ________\n   _\bA__\bB\n   A\r   _\b__\b_B\n"
         "   _\bl_\bd_\ba_\bp_\b__\bi_\bn_\bi_\bt\n   l\bld\bda\bap\bp_\b_i\bi\n   A\b_  B\b_\n",
         "MUST_NOT\nA_B\nA_B\nldap_init\nldap_i\nA  B\n",
         "doc.txt:1:34" + kUnderlineBlank + "doc.txt:2:7" + kUnderlineBlank + "doc.txt:3:12" +
             kUnderlineBlank,
         0},
        {"a backspace that moves nothing",
         {"-b"},
         "__\r\bt @\n",
         "t_@\n",
         "doc.txt:1:2" + kUnderlineBlank,
         0},
        {"strikes and carriage-return passes in one line, with the margin given",
         {"--backspace", "--margin=2"},
         "   a\b_b\r   __c\n",
         " abc\n",
         "",
         0},
    };
}

TEST(CheckConversion, MarginAndBackspaceRowsGiveTheirTextAndFindings) {
    TempDir dir;
    for (const ConversionCase& c : conversion_cases()) {
        SCOPED_TRACE(c.why);
        write_file(dir.path() / "doc.txt", c.document);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "-", "doc.txt"});
        const Process p = run_check(dir.path(), args);
        EXPECT_EQ(p.out, c.text);
        EXPECT_EQ(p.err, c.findings + closing_count(1, c.findings));
        EXPECT_EQ(p.status, c.status);
    }
}

TEST(CheckConversion, JsonGivesTheMarginGiven) {
    TempDir dir;
    write_file(dir.path() / "doc.txt", kNumberedHeadings);
    for (const char* margin : {"0", "3", "12"}) {
        SCOPED_TRACE(margin);
        const Process p =
            run_check(dir.path(), {"--format=json", std::string("--margin=") + margin, "doc.txt"});
        EXPECT_NE(p.out.find(std::string(",\"margin\":") + margin + ","), std::string::npos)
            << p.out;
    }
}

// What a terminal's formatter writes for bold and underline converts, with
// -b, to the text it writes without them, with the same findings.
TEST(CheckConversion, GroffOverstrikesMergeIntoItsPlainText) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff";
    TempDir dir;
    // The man macros come with every groff; a document's own macros may not.
    write_file(dir.path() / "draft.man",
               ".TH DRAFT 7\n.SH OVERVIEW\nThe client \\fBMUST NOT\\fP send \\fIunderlined "
               "words\\fP.\n.SH \"SECOND PART\"\nMore \\fBbold\\fP, and a \\(ga.\n");
    const std::string groff =
        "cd '" + dir.path().string() + "' && groff -man -rLL=70n -Tascii -P-c";
    ASSERT_EQ(std::system((groff + " draft.man > struck.txt").c_str()), 0);
    ASSERT_EQ(std::system((groff + " -P-b -P-u draft.man > plain.txt").c_str()), 0);
    const std::string struck = read_file(dir.path() / "struck.txt");
    ASSERT_NE(struck.find("M\bMU\bU"), std::string::npos);
    ASSERT_NE(struck.find("_\bu"), std::string::npos);
    const Process merged = run_check(dir.path(), {"-b", "-o", "-", "-"}, struck);
    const Process plain =
        run_check(dir.path(), {"-o", "-", "-"}, read_file(dir.path() / "plain.txt"));
    EXPECT_SAME_BYTES(merged.out, plain.out);
    EXPECT_EQ(merged.status, plain.status);
    EXPECT_NE(merged.out.find("MUST NOT"), std::string::npos);
    // The same finding, at the byte of each file's own line 9 that an editor
    // opens: the struck file has its strikes before the accent.
    const auto accent = [](const std::string& text) {
        size_t start = 0;
        for (int line = 1; line < 9; ++line) start = text.find('\n', start) + 1;
        return "<stdin>:9:" + std::to_string(text.find('`', start) - start + 1) +
               ": warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n";
    };
    const std::string count = "folio-check: 1 file checked, 0 with errors: 0 errors, 1 warning\n";
    EXPECT_EQ(plain.err, accent(read_file(dir.path() / "plain.txt")) + count);
    EXPECT_EQ(merged.err, accent(struck) + count);
    EXPECT_NE(merged.err, plain.err);
}

// ---------------------------------------------------------------------------
// Order and input: a log that merges both outputs reads in the order of the
// files; with no file named, a terminal on standard input is an error.

TEST(CheckOrder, MergedLogReadsInTheOrderOfTheFiles) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   \x80\n");
    write_file(dir.path() / "b.txt", "   `\n");
    const Process p = run_check(dir.path(), {"a.txt", "gone\n.txt", "b.txt"}, "", true);
    EXPECT_EQ(p.out,
              "a.txt:1:4: error: byte 0x80 is not printable ASCII [character]\n"
              "folio-check: gone\\n.txt: No such file or directory\n"
              "b.txt:1:4: warning: byte 0x60 is written as an apostrophe (0x27) [translated]\n"
              "folio-check: 2 files checked, 1 with errors: 1 error, 1 warning\n");
    EXPECT_EQ(p.status, 2);
}

TEST(CheckInput, NoFileWithATerminalOnStandardInputIsAnError) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script";
    TempDir dir;
    const fs::path out = dir.path() / "out";
    // script(1) runs the program on a pseudo-terminal of its own.
    const std::string command = "script -q -e -c '" + std::string(FOLIO_CHECK_BINARY) +
                                "' /dev/null </dev/null >" + out.string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file(out), "folio-check: no input files (give - to read standard input)\r\n");
}

// ---------------------------------------------------------------------------
// The converted text: byte for byte what folio writes, as its golden cases
// hold it (those run with -p also have the length of every page, which
// folio-check never writes).

std::string without_lines_starting(const std::string& text, const std::string& prefix) {
    std::string kept;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) {
            kept += line;
            if (!in.eof()) kept += '\n';
        }
    }
    return kept;
}

/// Each input of the golden cases that folio converted, with the output
/// folio wrote for it.
struct GoldenOutput {
    fs::path input;
    std::string expected;
};

std::vector<GoldenOutput> golden_outputs() {
    std::vector<GoldenOutput> found;
    for (const auto& caseDir : fs::directory_iterator(FOLIO_GOLDEN_DIR)) {
        if (!fs::exists(caseDir.path() / "out")) continue;
        const bool pageLengths = read_file(caseDir.path() / "args").find("-p\n") == 0;
        for (const auto& in : fs::directory_iterator(caseDir.path() / "in")) {
            const fs::path out = caseDir.path() / "out" / (in.path().stem().string() + "-o.txt");
            if (!fs::exists(out)) continue;  // folio stopped before it
            std::string expected = read_file(out);
            if (pageLengths) expected = without_lines_starting(expected, "#@# this page has ");
            found.push_back({in.path(), expected});
        }
    }
    return found;
}

TEST(CheckOutput, IsFolioOutputOnTheGoldenCases) {
    const std::vector<GoldenOutput> cases = golden_outputs();
    ASSERT_GE(cases.size(), 5u);
    TempDir dir;
    for (const GoldenOutput& c : cases) {
        SCOPED_TRACE(c.input.string());
        fs::copy_file(c.input, dir.path() / "in.txt", fs::copy_options::overwrite_existing);
        const Process file = run_check(dir.path(), {"-o", "got.txt", "in.txt"});
        EXPECT_SAME_BYTES(read_file(dir.path() / "got.txt"), c.expected);
        EXPECT_EQ(file.err, closing_count(1, file.out));
        // To standard output, with the same findings on standard error.
        const Process piped = run_check(dir.path(), {"--output=-", "in.txt"});
        EXPECT_SAME_BYTES(piped.out, c.expected);
        EXPECT_EQ(piped.err, file.out + file.err);
        EXPECT_EQ(piped.status, file.status);
        // From standard input too.
        const Process fromStdin = run_check(dir.path(), {"-o", "-", "-q"}, read_file(c.input));
        EXPECT_SAME_BYTES(fromStdin.out, c.expected);
        EXPECT_EQ(fromStdin.err, "");
    }
}

TEST(CheckOutput, NoMarksLeavesOutTheAnnotationsOnly) {
    TempDir dir;
    const fs::path caseDir = fs::path(FOLIO_GOLDEN_DIR) / "every-error";
    fs::copy_file(caseDir / "in" / "marks.txt", dir.path() / "marks.txt");
    const Process p = run_check(dir.path(), {"--no-marks", "-o", "clean.txt", "marks.txt"});
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.out, "");
    const std::string got = read_file(dir.path() / "clean.txt");
    EXPECT_SAME_BYTES(got,
                      without_lines_starting(read_file(caseDir / "out" / "marks-o.txt"), "#@# "));
    EXPECT_NE(got.find("#@09#"), std::string::npos);  // escapes stay
}

TEST(CheckOutput, NeverOverwritesItsInput) {
    TempDir dir;
    const std::string doc = "   text\t\n";
    write_file(dir.path() / "doc.txt", doc);
    fs::create_symlink("doc.txt", dir.path() / "link.txt");
    const Process p = run_check(dir.path(), {"-o", "link.txt", "doc.txt"});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "folio-check: link.txt: the output would overwrite the input\n");
    EXPECT_EQ(read_file(dir.path() / "doc.txt"), doc);
}

// The file that standard output or standard error is open on would get the
// text and the findings mixed: it is refused before anything is written,
// whatever name reaches it. A device may be both.
TEST(CheckOutput, IsNeverTheFileOfAStandardStream) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\t\n");
    const std::string finding = "a.txt:1:5: error: byte 0x09 is not printable ASCII [character]\n";
    const std::vector<StatusCase> cases = {
        {{"-o", ".stdout", "a.txt"},
         2,
         "",
         "folio-check: .stdout: the output is the standard output\n"},
        {{"-o", "/dev/stdout", "a.txt"},
         2,
         "",
         "folio-check: /dev/stdout: the output is the standard output\n"},
        {{"-o", ".stderr", "a.txt"},
         2,
         "",
         "folio-check: .stderr: the output is the standard error\n"},
        {{"-o", "/dev/null", "a.txt"}, 1, finding, closing_count(1, finding)},
    };
    expect_rows(dir.path(), cases, true);
}

// A regular output takes the text only once the check has succeeded: a
// check that fails leaves it as it was. It keeps its mode, and a link to it
// stays a link, its target replaced. Nothing else is left in the folder.
TEST(CheckOutput, ReplacesAFileOnlyAfterACheckThatSucceeded) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\n");
    fs::create_directory(dir.path() / "folder");
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink("/proc/self/mem", dir.path() / "mem.txt");
    fs::create_symlink("sub/target.txt", dir.path() / "link.txt");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string kept;  ///< keep.txt, or sub/target.txt through link.txt
    } rows[] = {
        {{"-o", "keep.txt", "folder"}, 2, "folio-check: folder: Is a directory\n", "keep\n"},
        {{"-o", "keep.txt", "mem.txt"}, 2, "folio-check: mem.txt: Input/output error\n", "keep\n"},
        {{"-o", "keep.txt", "a.txt"}, 0, "", "a\n"},
        {{"-o", "link.txt", "a.txt"}, 0, "", "a\n"},
        {{"-o", "link.txt", "folder"}, 2, "folio-check: folder: Is a directory\n", "keep\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[1] + " " + row.args[2]);
        const fs::path kept =
            dir.path() / (row.args[1] == "link.txt" ? "sub/target.txt" : "keep.txt");
        write_file(kept, "keep\n");
        fs::permissions(kept,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const Process p = run_check(dir.path(), row.args);
        EXPECT_EQ(p.status, row.status);
        EXPECT_EQ(p.err, row.err);
        EXPECT_EQ(read_file(kept), row.kept);
        EXPECT_EQ(fs::status(kept).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.txt", "folder", "keep.txt",
                                                                  "link.txt", "mem.txt", "sub"}));
    }
}

// An output whose lock another run holds is refused and left as it is.
TEST(CheckOutput, RefusesAnOutputAnotherRunHolds) {
    TempDir dir;
    write_file(dir.path() / "a.txt", "   a\n");
    write_file(dir.path() / "out.txt", "another run's\n");
    const int held = open((dir.path() / "out.txt").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Process p = run_check(dir.path(), {"-o", "out.txt", "a.txt"});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, "folio-check: out.txt: in use by another run\n");
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "another run's\n");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.txt", "out.txt"}));
    close(held);
    p = run_check(dir.path(), {"-o", "out.txt", "a.txt"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "a\n");

    // A device is never locked, since it may be every run's output.
    const int device = open("/dev/null", O_RDONLY);
    ASSERT_EQ(flock(device, LOCK_EX), 0);
    p = run_check(dir.path(), {"-o", "/dev/null", "a.txt"});
    close(device);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
}

// Two checks started at once write one output: each either writes its whole
// text or is refused, so the output is always one of the two texts.
TEST(CheckOutput, TwoRunsAtOnceNeverMixTheirOutput) {
    TempDir dir;
    // One page of many lines, with no form feed: an error and its note, and
    // the text as it stands.
    const std::string v1 = repeat("first draft\n", 200000);
    const std::string v2 = repeat("second draft\n", 200000);
    write_file(dir.path() / "v1.txt", v1);
    write_file(dir.path() / "v2.txt", v2);
    fs::create_directory(dir.path() / "one");
    fs::create_directory(dir.path() / "two");
    const std::string inUse = "folio-check: ../out.txt: in use by another run\n";
    const int refusals = expect_whole_outputs_of_runs_at_once(
        [&] {
            return run_check(dir.path() / "one", {"-o", "../out.txt", "../v1.txt"});
        },
        [&] {
            return run_check(dir.path() / "two", {"-o", "../out.txt", "../v2.txt"});
        },
        dir.path() / "out.txt", v1, v2,
        // Refused at the start, or once the other had made the missing file.
        [&](const Process& p) {
            const std::string count = closing_count(1, ": error: : note: ");
            return (p.status == 1 && p.err == count) ||
                   (p.status == 2 && (p.err == inUse || p.err == inUse + count));
        },
        [](const Process& p) { return p.status == 2; });
    RecordProperty("refusals", refusals);
}

// ---------------------------------------------------------------------------
// The JSON writer's strings: whatever the bytes, valid JSON, with each
// sequence that is not UTF-8 replaced by one U+FFFD.

TEST(CheckJson, StringEscapes) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain/name.txt", "\"plain/name.txt\""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {std::string("\b\f\n\r\t\x01\x1f\x7f", 8), "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
        {std::string("nul\0!", 5), "\"nul\\u0000!\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xFF\xFE", "\"" + fffd + fffd + "\""},
        {"\xE2\x82(", "\"" + fffd + "(\""},                             // a cut sequence is one
        {"\xC0\xAF", "\"" + fffd + fffd + "\""},                        // overlong
        {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},             // a surrogate
        {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // past U+10FFFF
        {"end\xF0\x9F\x98", "\"end" + fffd + "\""},
    };
    for (const auto& [bytes, json] : cases) {
        std::string out;
        append_json_string(out, bytes);
        EXPECT_EQ(out, json);
    }
}

TEST(CheckJson, WriterSeparatesMembersAndElements) {
    std::string out;
    JsonWriter json(out);
    json.begin_object();
    json.key("a");
    json.begin_array();
    json.begin_object();
    json.key("x");
    json.null();
    json.end_object();
    json.number(-1);
    json.begin_array();
    json.end_array();
    json.end_array();
    json.key("b");
    json.string("");
    json.end_object();
    EXPECT_EQ(out, "{\"a\":[{\"x\":null},-1,[]],\"b\":\"\"}");
}

}  // namespace
