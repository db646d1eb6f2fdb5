// The documents held to the code's tables: the kinds of finding with their
// severities in the README and the manual, the formats of --format in both,
// and the README's table of characters against the translated bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "check/kinds.h"
#include "check/options.h"
#include "check/repairs.h"
#include "convert/byte_classes.h"
#include "support.h"

namespace {

const fs::path kSource = FOLIO_SOURCE_DIR;

/// The lines of `file`.
std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    const std::string text = read_file(file);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_FALSE(lines.empty()) << file;
    return lines;
}

/// The first group of `pattern` in each line of `lines` it matches, with the
/// second one if it has one.
std::vector<std::pair<std::string, std::string>> matches(const std::vector<std::string>& lines,
                                                         const std::string& pattern) {
    std::vector<std::pair<std::string, std::string>> found;
    const std::regex re(pattern);
    std::smatch m;
    for (const std::string& line : lines) {
        if (std::regex_match(line, m, re)) {
            found.emplace_back(m[1], m.size() > 2 ? std::string(m[2]) : "");
        }
    }
    return found;
}

/// A roff name as it is written in the manual: "\-" for each "-".
std::string roff(std::string name) {
    for (size_t at = 0; (at = name.find('-', at)) != std::string::npos; at += 2) {
        name.insert(at, "\\");
    }
    return name;
}

/// "0xC4", as the documents write a byte.
std::string hex(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

// Each kind has its row, in the table's order, with its severity: the
// README's table of kinds and the manual's list of them.
TEST(Documents, NameEveryKindWithItsSeverity) {
    std::vector<std::pair<std::string, std::string>> readme;
    std::vector<std::pair<std::string, std::string>> manual;
    for (size_t k = 0; k < kCheckKinds; ++k) {
        const KindInfo& kind = kind_info(static_cast<CheckKind>(k));
        readme.emplace_back(kind.name, severity_name(kind.severity));
        manual.emplace_back(roff(kind.name), severity_name(kind.severity));
    }
    EXPECT_EQ(matches(lines_of(kSource / "README.md"), R"(\| `([a-z-]+)` \| ([a-z]+) \| .*)"),
              readme);
    EXPECT_EQ(
        matches(lines_of(kSource / "doc/folio-check.1"), R"(\.B ([a-z\\-]+) \\fR\(([a-z]+)\)\\fP)"),
        manual);
}

// Each repair of --fix has its row, in the order that a file's count of
// repairs gives them, with the words that count it: the README's table of
// repairs and the manual's list of them.
TEST(Documents, NameEveryRepairWithItsWords) {
    std::vector<std::pair<std::string, std::string>> readme;
    std::vector<std::pair<std::string, std::string>> manual;
    for (size_t k = 0; k < kRepairKinds; ++k) {
        const RepairInfo& repair = repair_info(static_cast<RepairKind>(k));
        readme.emplace_back(repair.name,
                            "`" + std::string(repair.one) + "`, `" + repair.many + "`");
        manual.emplace_back(roff(repair.name), std::string(repair.one) + ", " + repair.many);
    }
    EXPECT_EQ(matches(lines_of(kSource / "README.md"), R"(\| `([a-z-]+)` \| (`[^|]*`) \| .*)"),
              readme);
    EXPECT_EQ(matches(lines_of(kSource / "doc/folio-check.1"),
                      R"(\.B ([a-z\\-]+) \\fR\(([^,)]+, [^)]+)\)\\fP)"),
              manual);
}

// The manual's paragraph of --format names each format, in the table's
// order, and the README's table of options has a row for each.
TEST(Documents, NameEveryFormat) {
    std::vector<std::pair<std::string, std::string>> formats;
    for (size_t i = 0; i < kCheckFormatCount; ++i) formats.emplace_back(kCheckFormats[i].name, "");
    const std::vector<std::string> manual = lines_of(kSource / "doc/folio-check.1");
    std::vector<std::string> paragraph;
    bool in = false;
    for (const std::string& line : manual) {
        if (in && (line.rfind(".TP", 0) == 0 || line.rfind(".PP", 0) == 0)) break;
        if (in) paragraph.push_back(line);
        in = in || line == R"(.BI \-\-format= format)";
    }
    EXPECT_EQ(matches(paragraph, R"(\.BR? ([a-z]+)(?: ,)?)"), formats);
    EXPECT_EQ(matches(lines_of(kSource / "README.md"), R"(\| `--format=([a-z]+)` \| .*)"), formats);
}

// The README's table of characters has a row for each translated byte,
// with what it is written as, and no other; every document that describes
// the conversion names each translated byte.
TEST(Documents, NameEveryTranslation) {
    std::vector<std::pair<std::string, std::string>> translations;
    for (const Translation& t : kTranslations) {
        translations.emplace_back(hex(t.from), std::string(1, static_cast<char>(t.to)));
    }
    const std::vector<std::string> readme = lines_of(kSource / "README.md");
    EXPECT_EQ(matches(readme, R"(\| (?:[^|]*, )?(0x[0-9A-F]{2}) \| `(.)` \| no \|)"), translations);
    for (const char* doc : {"README.md", "doc/folio.1", "doc/folio-check.1"}) {
        const std::string text = read_file(kSource / doc);
        for (const Translation& t : kTranslations) {
            EXPECT_NE(text.find(hex(t.from)), std::string::npos) << doc << " " << hex(t.from);
        }
    }
}

}  // namespace
