// What becomes of every byte value, stated once in files written out from
// a run and read over by hand, not made from the table of byte classes: so a
// wrong edit of the table fails here, and a right one changes these files
// in the same commit. The inputs are made here: each of the 256 byte values
// alone on a line (alone.txt), after a tab (after-tab.txt), and 32 in a row
// (rows.txt) in lines of 128 bytes, from byte 48 to byte 79 of the line:
// across the edge of a block of 64 bytes, which is an edge of the blocks of
// 16 and 32 too, wherever the route's blocks start, since every line starts
// 128 bytes after the one before. What each file in tests/every-byte holds
// is in its README.
#include <gtest/gtest.h>

#include "support.h"

namespace {

const fs::path kExpected = FOLIO_EVERY_BYTE_DIR;

std::string every_byte(const std::string& before, size_t times, const std::string& after) {
    std::string lines;
    for (int c = 0; c < 256; ++c) {
        lines += before + std::string(times, static_cast<char>(c)) + after + "\n";
    }
    return lines;
}

/// Writes the three inputs into `dir`.
void write_inputs(const fs::path& dir) {
    write_file(dir / "alone.txt", every_byte("", 1, ""));
    write_file(dir / "after-tab.txt", every_byte("\t", 1, ""));
    write_file(dir / "rows.txt", every_byte(std::string(48, 'a'), 32, std::string(47, 'a')));
}

TEST(EveryByte, ConvertsAsItsGoldenSays) {
    TempDir dir;
    write_inputs(dir.path());
    const Process folio = run_folio(dir.path(), {"alone.txt", "after-tab.txt", "rows.txt"});
    EXPECT_SAME_BYTES(folio.out, read_file(kExpected / "summary"));
    EXPECT_EQ(folio.status, 0);
    for (const char* name : {"alone", "after-tab", "rows"}) {
        SCOPED_TRACE(name);
        const std::string out = std::string(name) + "-o.txt";
        const std::string expected = read_file(kExpected / out);
        EXPECT_SAME_BYTES(read_file(dir.path() / out), expected);
        // folio-check writes the same text.
        const Process check =
            run_check(dir.path(), {"-q", "-o", "check.txt", std::string(name) + ".txt"});
        EXPECT_EQ(check.status, 1);
        EXPECT_SAME_BYTES(read_file(dir.path() / "check.txt"), expected);
    }
}

// The findings of the rows leave out those of the bytes, which the other
// two inputs give: 32 of each escaped byte would make the file large. The
// rows' text and folio's count of bad characters above give every byte.
TEST(EveryByte, IsFoundAsItsGoldenSays) {
    TempDir dir;
    write_inputs(dir.path());
    const Process lines = run_check(dir.path(), {"alone.txt", "after-tab.txt"});
    EXPECT_SAME_BYTES(lines.out, read_file(kExpected / "findings"));
    EXPECT_EQ(lines.status, 1);
    const Process rows = run_check(dir.path(), {"--ignore=character", "rows.txt"});
    EXPECT_SAME_BYTES(rows.out, read_file(kExpected / "rows-findings"));
    EXPECT_EQ(rows.status, 1);
}

}  // namespace
