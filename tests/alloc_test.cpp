// Converting allocates nothing: whatever a file holds, a run costs the same
// allocations as the run of an empty file, none, so no line, page, escape or
// annotation ever allocates.
//
// The C library's allocator is wrapped for the whole test program, so this
// test has a program of its own and is not built with the sanitizers, which
// wrap the allocator themselves.
#include <gtest/gtest.h>

#include <cstdlib>

#include "folio/folio.h"
#include "support.h"

using namespace folio;

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

void* malloc(size_t size) {
    allocations += counting;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    allocations += counting;
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    allocations += counting;
    return __libc_realloc(p, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    allocations += counting;
    return __libc_memalign(alignment, size);
}
}

namespace {

/// The allocations of one whole run of `name`, summary included.
long allocations_of_run(Converter& converter, const fs::path& dir, const char* name) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    CallFiles call(&name, 1);  // made before the first run, as folio makes it
    CommandLine options;
    options.verbose = true;
    allocations = 0;
    counting = true;
    quill_scan_file(converter, call, 0, name, options);
    counting = false;
    testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    return allocations;
}

TEST(Allocation, ARunCostsTheSameWhateverTheFileHolds) {
    TempDir dir;
    write_file(dir.path() / "empty.txt", "");
    std::string messy;
    for (int page = 0; page < 40; ++page) {
        messy += "  12   Heading\r  12   Heading\r       _______\n";
        messy += repeat("       text with a \t tab, a \x60grave and \xff\x80 high bytes\n", 70);
        messy += "  ab   margin text " + std::string(3000, 'w') + "\n";
        messy += repeat("x\r", kMaxFragments - 1) + "\n\f";
    }
    messy += "no final linefeed";
    write_file(dir.path() / "messy.txt", messy);

    Converter converter;  // its buffers are made once, before any run
    const long empty = allocations_of_run(converter, dir.path(), "empty.txt");
    EXPECT_EQ(allocations_of_run(converter, dir.path(), "messy.txt"), empty);
    EXPECT_EQ(empty, 0);
}

// The options that only folio-check sets allocate nothing either: a margin
// given, and strikes drawn with backspaces merged.
TEST(Allocation, ARunWithAMarginAndBackspacesAllocatesNothing) {
    std::string struck;
    for (int page = 0; page < 40; ++page) {
        struck += "   " + repeat("B\bB", 30) + "\r   " + repeat("_\bu", 30) + "\n";
        struck += repeat("       text with a \t tab and a\b\b\b_\b_\b_ strike\n", 70);
        struck += "  ab   " + repeat("w\b", 3000) + "\n\f";
    }
    Converter converter;
    MemorySource source(struck);
    DiscardSink sink;
    ConvertOptions options;
    options.margin = 3;
    options.backspaces = true;
    allocations = 0;
    counting = true;
    const RunResult r = converter.convert(source, sink, options);
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(r.error, RunResult::kNone);
}

}  // namespace
