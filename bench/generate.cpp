// folio-generate: writes printer-layout input for benchmarks and trials.
//
//   folio-generate [-s SEED] [-f PERMILLE] [-n BYTES] [-m] [-l SHAPE] [DOCUMENT ...]
//
// It takes IETF plain-text documents (a short built-in one when none is
// named) and lays them out as a line printer would get them, each document
// in turn, until at least BYTES bytes are written (default: each once):
//   - a margin of 7 columns, with a line number on every fifth line;
//   - headings (a short line that starts in column 0) struck two or three times,
//     as passes separated by CR;
//   - the requirement words (MUST, SHOULD, ...) underlined by an extra pass of
//     blanks and underscores;
//   - form feeds where the documents have them, and one between documents
//     that do not end with one.
// Empty lines stay empty; with -m they carry the margin as text lines do
// (its blanks, and on every fifth line its number).
// With -f, about PERMILLE lines in a thousand get one fault: a tab, a grave
// accent, a byte above 0x7F, a line over 72 columns or letters in the margin.
//
// With -l SHAPE, the lines are of one shape instead, made from the lines of
// the documents in turn, for measuring what each shape costs:
//   printer           the printer layout above (the default)
//   raw               the documents as they stand, already in the final
//                     layout (no margin, no passes), with -f's faults
// and, after a first line that teaches a 7-column margin and a longest line
// of 72 columns, as a document's first lines do:
//   empty             empty lines
//   blank             the margin's blanks alone
//   numbered          a line number alone in the margin
//   text              text with the margin, a line number on every fifth line
//   bold              headings struck two or three times
//   underline-after   text, then a pass of blanks and underscores under a word
//   underline-before  the pass of underscores first, then the text
//   page              a form feed alone, a line that starts a page
//   tab               text with a tab in front, which the layout does not allow
//   wide              text over 72 columns
//
//   folio-generate -r [-s SEED] [-n BYTES]
//
// writes random lines instead (64 KiB by default), for comparing two builds:
// shaped like a printer form's (a margin of blanks that may hold numbers or
// text, passes struck over the text, page starts, lines too wide, lines past
// the window), their bytes favouring those that shape, change or end a line:
// CR, LF, FF, blanks, digits, underscores, tabs, 0x60, 0xC4 and backspaces.
// The same arguments always give the same bytes.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kBuiltIn[] =
    "\n"
    "\n"
    "Network Working Group                                          A. Author\n"
    "Internet-Draft                                              Example Inc.\n"
    "Intended status: Informational                             December 2026\n"
    "Expires: June 2027\n"
    "\n"
    "\n"
    "                    A Document for Trying Converters\n"
    "                        draft-author-example-00\n"
    "\n"
    "Abstract\n"
    "\n"
    "   This document exists to be converted.  It is laid out as the plain\n"
    "   text documents of its kind are: a title page, sections with numbered\n"
    "   headings, paragraphs indented by three columns, pages of at most\n"
    "   fifty-eight lines ended by a form feed, and a header and a footer on\n"
    "   every page.  Its text says little, but says it in the usual shape.\n"
    "\n"
    "Status of This Memo\n"
    "\n"
    "   This Internet-Draft is submitted in full conformance with the\n"
    "   provisions of the usual process.  Internet-Drafts are working\n"
    "   documents; other groups may also distribute working documents as\n"
    "   Internet-Drafts.  They are draft documents valid for a maximum of\n"
    "   six months and may be updated, replaced, or obsoleted by other\n"
    "   documents at any time.  It is inappropriate to use Internet-Drafts\n"
    "   as reference material or to cite them other than as \"work in\n"
    "   progress.\"\n"
    "\n"
    "Table of Contents\n"
    "\n"
    "   1.  Introduction . . . . . . . . . . . . . . . . . . . . . . . .   2\n"
    "   2.  Layout of a Page . . . . . . . . . . . . . . . . . . . . . .   2\n"
    "   3.  Security Considerations  . . . . . . . . . . . . . . . . . .   3\n"
    "   4.  References . . . . . . . . . . . . . . . . . . . . . . . . .   3\n"
    "\n"
    "\n"
    "Author                     Expires June 2027                    [Page 1]\n"
    "\f\n"
    "Internet-Draft      A Document for Trying Converters       December 2026\n"
    "\n"
    "\n"
    "1.  Introduction\n"
    "\n"
    "   Documents of this kind are read on screens and printed on paper,\n"
    "   and both readers expect the same page.  A line holds at most\n"
    "   seventy-two columns, a page at most fifty-eight lines, and every\n"
    "   character is printable ASCII.  A document that keeps to these limits\n"
    "   looks the same wherever it is shown, and one that does not is hard\n"
    "   to read in exactly the places where it matters.\n"
    "\n"
    "   Authors often write with tools that know nothing of these limits.\n"
    "   A formatter may draw bold text by striking a line twice, underline\n"
    "   a word by a second pass of underscores, and leave a margin of blank\n"
    "   columns with line numbers in it.  The text then has to be turned\n"
    "   into the plain layout before it can be submitted, and checked on\n"
    "   the way.\n"
    "\n"
    "   The key words \"MUST\", \"MUST NOT\", \"REQUIRED\", \"SHALL\", \"SHALL NOT\",\n"
    "   \"SHOULD\", \"SHOULD NOT\", \"RECOMMENDED\", \"MAY\", and \"OPTIONAL\" in this\n"
    "   document are to be interpreted as described in BCP 14.\n"
    "\n"
    "2.  Layout of a Page\n"
    "\n"
    "   Every page begins with a header line that names the document and\n"
    "   its date, and ends with a footer line that names the author and the\n"
    "   page.  Between them stand the lines of the text, with blank lines\n"
    "   between paragraphs and around headings.  A page ends with a form\n"
    "   feed on a line of its own, and the next page begins after it.\n"
    "\n"
    "   A converter MUST keep every line of the text in its order.  It\n"
    "   removes the margin and merges the passes of a struck line into one,\n"
    "   but it does not reflow paragraphs, join lines or move a page break.\n"
    "   What it cannot write as the layout asks, it marks, so that the\n"
    "   author can find the place and mend the source.\n"
    "\n"
    "   Figures and tables are drawn with the same characters as the text.\n"
    "   They are often the widest lines of a document, and the first to go\n"
    "   past the seventy-second column when a name or a number grows.  A\n"
    "   check of the width finds them before a reader does.\n"
    "\n"
    "\n"
    "Author                     Expires June 2027                    [Page 2]\n"
    "\f\n"
    "Internet-Draft      A Document for Trying Converters       December 2026\n"
    "\n"
    "\n"
    "3.  Security Considerations\n"
    "\n"
    "   A converter reads text that anyone may have written.  It should\n"
    "   treat every byte of it as data, whatever the byte is, and never let\n"
    "   the input decide where its output goes beyond the name it was\n"
    "   given.\n"
    "\n"
    "4.  References\n"
    "\n"
    "   [BCP14]    Bradner, S., \"Key words for use in RFCs to Indicate\n"
    "              Requirement Levels\", BCP 14, RFC 2119, March 1997.\n"
    "\n"
    "   [LAYOUT]   Author, A., \"The Plain-Text Page\", Work in Progress,\n"
    "              December 2026.\n"
    "\n"
    "Author's Address\n"
    "\n"
    "   A. Author\n"
    "   Example Inc.\n"
    "\n"
    "   Email: author@example.com\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "Author                     Expires June 2027                    [Page 3]\n";

const char* const kRequirementWords[] = {"MUST",     "SHOULD",      "SHALL",   "MAY",
                                         "REQUIRED", "RECOMMENDED", "OPTIONAL"};

/// A small deterministic generator (64-bit linear congruential).
class Random {
  public:
    explicit Random(uint64_t seed)
        : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state_ >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }

  private:
    uint64_t state_;
};

/// The column of the first requirement word in `text`, and its length.
bool find_requirement_word(const std::string& text, size_t& at, size_t& len) {
    at = std::string::npos;
    for (const char* word : kRequirementWords) {
        const size_t n = std::strlen(word);
        for (size_t pos = text.find(word); pos != std::string::npos;
             pos = text.find(word, pos + 1)) {
            const bool startsWord =
                pos == 0 || !std::isalpha(static_cast<unsigned char>(text[pos - 1]));
            const bool endsWord =
                pos + n == text.size() || !std::isalpha(static_cast<unsigned char>(text[pos + n]));
            if (startsWord && endsWord) {
                if (pos < at) {
                    at = pos;
                    len = n;
                }
                break;
            }
        }
    }
    return at != std::string::npos;
}

/// The shapes of -l.
enum class Shape {
    kPrinter,
    kRaw,
    kEmpty,
    kBlank,
    kNumbered,
    kText,
    kBold,
    kUnderlineAfter,
    kUnderlineBefore,
    kPage,
    kTab,
    kWide,
};

struct ShapeName {
    const char* name;
    Shape shape;
};

constexpr ShapeName kShapes[] = {
    {"printer", Shape::kPrinter},
    {"raw", Shape::kRaw},
    {"empty", Shape::kEmpty},
    {"blank", Shape::kBlank},
    {"numbered", Shape::kNumbered},
    {"text", Shape::kText},
    {"bold", Shape::kBold},
    {"underline-after", Shape::kUnderlineAfter},
    {"underline-before", Shape::kUnderlineBefore},
    {"page", Shape::kPage},
    {"tab", Shape::kTab},
    {"wide", Shape::kWide},
};

struct Options {
    uint64_t seed = 1;
    unsigned faultsPerMille = 0;
    uint64_t bytes = 0;
    std::vector<const char*> documents;
    bool randomLines = false;
    bool marginOnEmpty = false;
    Shape shape = Shape::kPrinter;
};

[[noreturn]] void usage() {
    std::fputs(
        "usage: folio-generate [-s SEED] [-f PERMILLE] [-n BYTES] [-m] [-l SHAPE] [DOCUMENT ...]\n"
        "       folio-generate -r [-s SEED] [-n BYTES]\n"
        "shapes:",
        stderr);
    for (const ShapeName& s : kShapes) std::fprintf(stderr, " %s", s.name);
    std::fputs("\n", stderr);
    std::exit(2);
}

Shape shape_named(const std::string& name) {
    for (const ShapeName& s : kShapes) {
        if (name == s.name) return s.shape;
    }
    usage();
}

Options parse(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const std::string flag = argv[i];
        if (flag == "-r") {
            o.randomLines = true;
            continue;
        }
        if (flag == "-m") {
            o.marginOnEmpty = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        const char* value = argv[++i];
        if (flag == "-s") {
            o.seed = std::strtoull(value, nullptr, 10);
        } else if (flag == "-f") {
            o.faultsPerMille = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        } else if (flag == "-n") {
            o.bytes = std::strtoull(value, nullptr, 10);
        } else if (flag == "-l") {
            o.shape = shape_named(value);
        } else {
            usage();
        }
    }
    for (; i < argc; ++i) o.documents.push_back(argv[i]);
    if (o.randomLines && (!o.documents.empty() || o.faultsPerMille != 0 || o.marginOnEmpty ||
                          o.shape != Shape::kPrinter)) {
        usage();
    }
    return o;
}

/// The lines of `text`, without their LF (nor a CR before it).
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

/// The lines of each document named, or of the built-in one.
std::vector<std::vector<std::string>> read_documents(const Options& o) {
    std::vector<std::vector<std::string>> documents;
    if (o.documents.empty()) {
        documents.push_back(lines_of(kBuiltIn));
    }
    for (const char* name : o.documents) {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "folio-generate: cannot read %s\n", name);
            std::exit(1);
        }
        std::ostringstream all;
        all << in.rdbuf();
        documents.push_back(lines_of(all.str()));
    }
    return documents;
}

/// Spoils `line`, whose text begins after `margin` columns, with one fault of
/// a kind chosen at random; without a margin, none goes there.
void add_fault(std::string& line, size_t margin, Random& random) {
    switch (random.below(margin > 0 ? 5 : 4)) {
        case 0:  // a tab in place of the first blanks of the text
            line.insert(margin, "\t");
            break;
        case 1:
            line.insert(margin + random.below(static_cast<uint32_t>(line.size() - margin)), "`");
            break;
        case 2:
            line += " caf\xc3\xa9";
            break;
        case 3:
            line.append(line.size() < 80 ? 80 - line.size() : 1, 'w');
            break;
        default:
            line.replace(1, 2, "XX");
            break;
    }
}

/// Random lines: each line's shape is drawn first, then its bytes.
class RandomLines {
  public:
    explicit RandomLines(uint64_t seed) : random_(seed) {
        const int margins[] = {0, 3, 7, 7, 7, 12, 16, 17, 24};
        margin_ = margins[random_.below(sizeof margins / sizeof margins[0])];
    }

    /// The next line, its LF included.
    std::string next() {
        const uint32_t shape = random_.below(100);
        std::string line;
        if (shape < 12) {
            // an empty line
        } else if (shape < 48) {
            line = margin() + text(1 + random_.below(70));
        } else if (shape < 62) {
            line = overstruck();
        } else if (shape < 78) {
            line = margin() + special_text(1 + random_.below(60));
        } else if (shape < 83) {
            line =
                "\f" + (random_.below(3) == 0 ? std::string() : margin() + text(random_.below(60)));
        } else if (shape < 86) {
            line = margin() + text(1 + random_.below(60)) + "\f";
        } else if (shape < 91) {
            line = margin() + backspaced(1 + random_.below(30));
        } else if (shape < 95) {
            line = margin() + text(73 - margin_ + random_.below(30));
        } else if (shape < 98) {
            line = std::string(static_cast<size_t>(margin_), ' ');
            if (margin_ > 0) line.back() = static_cast<char>('0' + random_.below(10));
            line += text(1 + random_.below(40));
        } else if (shape < 99) {
            line = margin() + (random_.below(2) == 0 ? text(2000 + random_.below(2500))
                                                     : special_text(2000 + random_.below(2500)));
        } else {
            // Passes up to the most a line may have, now and then one more.
            line = text(1 + random_.below(10));
            line.append(47 + random_.below(random_.below(20) == 0 ? 4 : 3), '\r');
        }
        return line + '\n';
    }

  private:
    /// The margin of a line: blanks, now and then a line number in them,
    /// digits that touch the text, or a letter.
    std::string margin() {
        std::string m(static_cast<size_t>(margin_), ' ');
        const uint32_t kind = random_.below(100);
        if (margin_ >= 3 && kind < 25) {
            const std::string number = std::to_string(1 + random_.below(9999));
            const size_t at = number.size() < m.size() ? m.size() - 1 - number.size() : 0;
            m.replace(at, std::min(number.size(), m.size() - at), number);
        } else if (margin_ > 0 && kind < 30) {
            m.back() = static_cast<char>('0' + random_.below(10));
        } else if (margin_ > 0 && kind < 33) {
            m[random_.below(static_cast<uint32_t>(margin_))] = 'M';
        }
        return m;
    }

    /// Text of `len` bytes that a plain line may hold.
    std::string text(uint32_t len) {
        static const char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.,;:-()";
        std::string t;
        for (uint32_t i = 0; i < len; ++i) {
            const uint32_t kind = random_.below(100);
            if (kind < 16) {
                t += ' ';
            } else if (kind < 22) {
                t += static_cast<char>('0' + random_.below(10));
            } else if (kind < 25) {
                t += '_';
            } else {
                t += kLetters[random_.below(sizeof kLetters - 1)];
            }
        }
        return t;
    }

    /// Text of `len` bytes of which many are bytes that a plain line
    /// cannot hold, and now and then any byte at all.
    std::string special_text(uint32_t len) {
        static const unsigned char kSpecial[] = {'\r', '\n', '\f', ' ',  ' ',  '0',  '7', '_',
                                                 '\t', 0x60, 0xC4, '\b', 0x1F, 0x7F, 0xAD};
        std::string t = text(len);
        for (char& c : t) {
            const uint32_t kind = random_.below(100);
            if (kind < 25) {
                c = static_cast<char>(kSpecial[random_.below(sizeof kSpecial)]);
            } else if (kind < 30) {
                c = static_cast<char>(random_.below(256));
            }
        }
        return t;
    }

    /// Passes of text struck over a first one: the same again, underscores
    /// under some of it, a pass of blanks, other text.
    std::string overstruck() {
        const std::string first = margin() + text(1 + random_.below(60));
        std::string line = first;
        for (uint32_t passes = 1 + random_.below(3); passes > 0; --passes) {
            line += '\r';
            const uint32_t kind = random_.below(5);
            if (kind == 0) {
                line += first;
            } else if (kind == 1 || kind == 2) {
                const size_t from = random_.below(static_cast<uint32_t>(first.size()));
                const size_t to =
                    from + 1 + random_.below(static_cast<uint32_t>(first.size() - from));
                line += std::string(from, ' ') + std::string(to - from, '_');
            } else if (kind == 3) {
                line += std::string(random_.below(static_cast<uint32_t>(first.size()) + 4), ' ');
            } else {
                line += margin() + text(random_.below(70));
            }
        }
        return line;
    }

    /// `len` characters, some struck with backspaces as groff writes bold
    /// ("X\bX") and underline ("_\bX").
    std::string backspaced(uint32_t len) {
        std::string t;
        for (char c : text(len)) {
            const uint32_t kind = random_.below(10);
            if (kind < 3) {
                t += {c, '\b', c};
            } else if (kind < 5) {
                t += {'_', '\b', c};
            } else if (kind < 6) {
                t += {c, '\b', '_'};
            } else {
                t += c;
            }
        }
        return t;
    }

    Random random_;
    int margin_ = 0;
};

/// Writes random lines until at least `bytes` are written; the last may
/// lack its LF.
int write_random_lines(const Options& o) {
    RandomLines lines(o.seed);
    Random ending(o.seed + 1);
    const uint64_t bytes = o.bytes != 0 ? o.bytes : 65536;
    std::string out;
    while (out.size() < bytes) out += lines.next();
    if (ending.below(3) == 0) out.pop_back();
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) {
        std::fputs("folio-generate: cannot write\n", stderr);
        return 1;
    }
    return 0;
}

/// Writes lines to standard output, each with its LF, and counts their bytes.
class LineWriter {
  public:
    LineWriter() { std::setvbuf(stdout, buffer_, _IOFBF, sizeof buffer_); }
    void line(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        written_ += text.size() + 1;
    }
    uint64_t written() const { return written_; }
    int finish() {
        if (std::fflush(stdout) != 0) {
            std::fputs("folio-generate: cannot write\n", stderr);
            return 1;
        }
        return 0;
    }

  private:
    char buffer_[1 << 16];
    uint64_t written_ = 0;
};

constexpr size_t kMargin = 7;

/// The margin of the `number`th line: blanks, and on every fifth line its
/// number.
std::string margin_of(uint64_t number) {
    if (number % 5 != 0) return std::string(kMargin, ' ');
    char margin[16];
    std::snprintf(margin, sizeof margin, "%4llu   ",
                  static_cast<unsigned long long>(number % 10000));
    return margin;
}

/// A heading: a short line that starts in column 0. The full-width page
/// headers and footers are not headings.
bool is_heading(const std::string& text) {
    return !text.empty() && text[0] != ' ' && text.size() < 60;
}

/// The `number`th line of text (no form feed in it) in the printer layout.
std::string printer_line(const std::string& text, uint64_t number, const Options& o,
                         Random& random) {
    std::string line = text.empty() && !o.marginOnEmpty ? std::string() : margin_of(number) + text;
    if (o.faultsPerMille > 0 && !text.empty() && random.below(1000) < o.faultsPerMille) {
        add_fault(line, kMargin, random);
    }
    std::string out = line;
    size_t at = 0;
    size_t len = 0;
    if (is_heading(text)) {
        for (uint32_t pass = 1 + random.below(2); pass > 0; --pass) {
            out += '\r';
            out += line;
        }
    } else if (find_requirement_word(text, at, len)) {
        out += '\r';
        out.append(kMargin + at, ' ');
        out.append(len, '_');
    }
    return out;
}

/// The documents laid out in turn, in the printer layout or as they stand,
/// until `o.bytes` are written.
void write_documents(const std::vector<std::vector<std::string>>& documents, const Options& o,
                     LineWriter& out) {
    Random random(o.seed);
    uint64_t number = 0;
    do {
        for (size_t d = 0; d < documents.size(); ++d) {
            const std::vector<std::string>& lines = documents[d];
            for (const std::string& text : lines) {
                if (text.find('\f') != std::string::npos) {
                    out.line(text);  // a page break stays as the document has it
                } else if (o.shape == Shape::kRaw) {
                    std::string line = text;
                    if (o.faultsPerMille > 0 && !text.empty() &&
                        random.below(1000) < o.faultsPerMille) {
                        add_fault(line, 0, random);
                    }
                    out.line(line);
                } else {
                    out.line(printer_line(text, ++number, o, random));
                }
            }
            // Copies of a document, and documents one after another, are
            // pages of their own.
            const bool more = out.written() < o.bytes || d + 1 < documents.size();
            if (more && (lines.empty() || lines.back().find('\f') == std::string::npos)) {
                out.line("\f");
            }
        }
    } while (out.written() < o.bytes);
}

/// The line of `shape` made from the `number`th line of text of a document,
/// or false if that line gives none.
bool shape_line(Shape shape, const std::string& text, uint64_t number, Random& random,
                std::string& line) {
    size_t at = 0;
    size_t len = 0;
    switch (shape) {
        case Shape::kEmpty:
            line.clear();
            return true;
        case Shape::kBlank:
            line.assign(kMargin, ' ');
            return true;
        case Shape::kNumbered:
            line = margin_of(number * 5);
            return true;
        case Shape::kPage:
            line = "\f";
            return true;
        case Shape::kText:
            line = margin_of(number) + text;
            return !text.empty();
        case Shape::kBold:
            line = margin_of(number) + text;
            for (uint32_t pass = 1 + random.below(2); pass > 0; --pass) {
                line += '\r' + margin_of(number) + text;
            }
            return is_heading(text);
        case Shape::kUnderlineAfter:
        case Shape::kUnderlineBefore: {
            if (!find_requirement_word(text, at, len)) return false;
            const std::string underline = std::string(kMargin + at, ' ') + std::string(len, '_');
            const std::string words = margin_of(number) + text;
            line = shape == Shape::kUnderlineAfter ? words + '\r' + underline
                                                   : underline + '\r' + words;
            return true;
        }
        case Shape::kTab:
            line = margin_of(number) + '\t' + text;
            return !text.empty();
        case Shape::kWide:
            line = margin_of(number) + text;
            line.append(line.size() < 80 ? 80 - line.size() : 1, 'w');
            return !text.empty();
        case Shape::kPrinter:
        case Shape::kRaw:
            break;
    }
    return false;
}

/// Lines of one shape, made from the documents' lines in turn, until
/// `o.bytes` are written (each document once by default), after a line that
/// teaches the margin and the longest line. False if the documents give no
/// line of the shape.
bool write_shape(const std::vector<std::vector<std::string>>& documents, const Options& o,
                 LineWriter& out) {
    Random random(o.seed);
    out.line(std::string(kMargin, ' ') + std::string(72, '-'));
    uint64_t number = 0;
    std::string line;
    do {
        const uint64_t before = out.written();
        for (const std::vector<std::string>& lines : documents) {
            for (const std::string& text : lines) {
                if (text.find('\f') == std::string::npos &&
                    shape_line(o.shape, text, ++number, random, line)) {
                    out.line(line);
                }
            }
        }
        if (out.written() == before) return false;
    } while (out.written() < o.bytes);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    if (o.randomLines) return write_random_lines(o);
    const std::vector<std::vector<std::string>> documents = read_documents(o);
    LineWriter out;
    if (o.shape == Shape::kPrinter || o.shape == Shape::kRaw) {
        write_documents(documents, o, out);
    } else if (!write_shape(documents, o, out)) {
        std::fputs("folio-generate: the documents have no line of that shape\n", stderr);
        return 1;
    }
    return out.finish();
}
