// The table of byte classes is the one statement of which bytes a line may
// hold: every block scan, and the whole conversion, is held to it for every
// byte value.
#include "convert/byte_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "convert/bytes16.h"
#include "support.h"

using namespace folio;

namespace {

/// A block scan that gives the set of the bytes of a block that a plain line
/// cannot hold, the first byte in the lowest bit.
struct BlockScan {
    const char* name;
    int width;  ///< bytes in a block
    uint64_t (*scan)(const unsigned char*);
};

uint64_t portable16(const unsigned char* p) { return special_bytes_portable(p); }
uint64_t build16(const unsigned char* p) { return special_bytes(p); }
#if defined(__SSE2__)
uint64_t sse2_16(const unsigned char* p) { return special_bytes_sse2(p); }
#endif
#if defined(FOLIO_AVX2)
uint64_t avx2_64(const unsigned char* p) { return special_bytes64_avx2(p); }
#endif

std::vector<BlockScan> block_scans() {
    std::vector<BlockScan> scans = {
        {"portable", 16, portable16},
        {"the build's 16 bytes", 16, build16},
        {"the build's 64 bytes", 64, special_bytes64},
    };
#if defined(__SSE2__)
    scans.push_back({"SSE2", 16, sse2_16});
#endif
#if defined(FOLIO_AVX2)
    if (__builtin_cpu_supports("avx2")) {
        scans.push_back({"AVX2", 64, avx2_64});
    }
#endif
    return scans;
}

bool special(unsigned c) { return byte_class(static_cast<unsigned char>(c)) != ByteClass::kPlain; }

uint64_t lane(int i) { return uint64_t{1} << i; }

// Each byte value at every place of a block among plain bytes, after a tab,
// and filling the block.
TEST(ByteClasses, EveryBlockScanFindsTheBytesTheTableSays) {
    for (const BlockScan& s : block_scans()) {
        SCOPED_TRACE(s.name);
        const uint64_t all = s.width == 64 ? ~uint64_t{0} : lane(s.width) - 1;
        for (unsigned c = 0; c < 256; ++c) {
            SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << c);
            unsigned char block[64];
            std::memset(block, c, sizeof block);
            ASSERT_EQ(s.scan(block), special(c) ? all : 0);
            for (int at = 0; at < s.width; ++at) {
                std::memset(block, 'a', sizeof block);
                block[at] = static_cast<unsigned char>(c);
                ASSERT_EQ(s.scan(block), special(c) ? lane(at) : 0) << "alone at " << at;
                if (at + 1 < s.width) {
                    block[at] = '\t';
                    block[at + 1] = static_cast<unsigned char>(c);
                    ASSERT_EQ(s.scan(block), lane(at) | (special(c) ? lane(at + 1) : 0))
                        << "after a tab at " << at;
                }
            }
        }
    }
}

/// What the table says byte `c` is written as.
std::string written(unsigned char c) {
    if (byte_class(c) == ByteClass::kEscaped) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "#@%02x#", c);
        return escape;
    }
    return std::string(1, static_cast<char>(written_as(c)));
}

/// The converted line of `line`'s bytes (without its LF), in column 0
/// already, with its width annotation if it needs one.
std::string converted(const std::string& line) {
    std::string out;
    for (const char c : line) {
        out += written(static_cast<unsigned char>(c));
    }
    std::string note;
    if (out.size() > static_cast<size_t>(kMaxColumns)) {
        note = "#@# next line is > 72 characters: " + std::to_string(out.size()) + "\n";
    }
    return note + out + "\n";
}

// Each byte that is not structural alone on a line, after a tab, and 32 in a
// row from 16 bytes before the edge of a block of 64 (and so across the
// edges of 16-byte blocks too): written, counted and reported as the table
// says, whichever route the line takes.
TEST(ByteClasses, EveryByteConvertsAsTheTableSays) {
    for (unsigned c = 0; c < 256; ++c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte_class(byte) == ByteClass::kStructural) {
            continue;  // they shape the lines, as the splitter's tests show
        }
        const std::string lines[] = {
            std::string(1, static_cast<char>(c)),
            "\t" + std::string(1, static_cast<char>(c)),
            std::string(48, 'a') + std::string(32, static_cast<char>(c)),
        };
        for (const std::string& line : lines) {
            SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << c << " in a line of "
                                            << std::dec << line.size() << " bytes");
            ConvertSetup setup;
            setup.observe = true;
            const Conversion r = convert(line + "\n", setup);
            EXPECT_EQ(r.output, converted(line));
            int64_t escaped = 0;
            int64_t translated = 0;
            for (const char b : line) {
                const ByteClass cls = byte_class(static_cast<unsigned char>(b));
                escaped += cls == ByteClass::kEscaped ? 1 : 0;
                translated += cls == ByteClass::kTranslated ? 1 : 0;
            }
            EXPECT_EQ(r.state.chars.badCharCount, escaped);
            int64_t escapedFound = 0;
            int64_t translatedFound = 0;
            for (const Finding& f : r.findings) {
                escapedFound += f.kind == FindingKind::kEscapedByte ? 1 : 0;
                translatedFound += f.kind == FindingKind::kTranslatedByte ? 1 : 0;
                if (f.kind == FindingKind::kTranslatedByte) {
                    EXPECT_EQ(f.to, written_as(static_cast<unsigned char>(f.value)));
                }
            }
            EXPECT_EQ(escapedFound, escaped);
            EXPECT_EQ(translatedFound, translated);
        }
    }
}

}  // namespace
