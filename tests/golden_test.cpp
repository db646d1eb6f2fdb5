// Golden cases: each folder under golden/ holds `args` (one argument a line,
// an empty line being an empty argument), `in/` (the files the program starts
// with, if any), `stdout`, `status`, and `out/` (the files it must add, if
// any). After the run the folder must hold exactly the inputs, unchanged, and
// the expected outputs, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "support.h"

using namespace folio;

namespace {

std::vector<std::string> read_args(const fs::path& file) {
    std::vector<std::string> args;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        args.push_back(line);
    }
    return args;
}

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesByteForByte) {
    const fs::path caseDir = fs::path(FOLIO_GOLDEN_DIR) / GetParam();
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> expected;
    if (fs::exists(caseDir / "in")) {
        fs::copy(caseDir / "in", dir.path(), fs::copy_options::recursive);
        expected = folder_contents(caseDir / "in");
    }
    if (fs::exists(caseDir / "out")) {
        for (auto& file : folder_contents(caseDir / "out")) {
            expected.push_back(file);
        }
    }
    std::sort(expected.begin(), expected.end());

    const Process p = run_folio(dir.path(), read_args(caseDir / "args"));
    EXPECT_SAME_BYTES(p.out, read_file(caseDir / "stdout"));
    EXPECT_EQ(std::to_string(p.status) + "\n", read_file(caseDir / "status"));
    const Files got = folder_contents(dir.path());
    std::vector<std::string> gotNames, expectedNames;
    for (const auto& file : got) gotNames.push_back(file.first);
    for (const auto& file : expected) expectedNames.push_back(file.first);
    ASSERT_EQ(gotNames, expectedNames);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].first);
        EXPECT_SAME_BYTES(got[i].second, expected[i].second);
    }
}

std::vector<std::string> golden_cases() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FOLIO_GOLDEN_DIR)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(golden_cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// The sample case converts the sample that the README shows.
TEST(GoldenSample, IsTheBundledExample) {
    EXPECT_EQ(read_file(fs::path(FOLIO_GOLDEN_DIR) / "sample" / "in" / "sample.txt"),
              read_file(FOLIO_SAMPLE));
}

}  // namespace
