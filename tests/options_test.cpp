/*
 * Checks how the command line is split into option letters and file names. Each case is put behind
 * a program name and scanned, and the two flags and the place of the first name are compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "folio/folio.h"

using namespace folio;

namespace {

struct OptionCase {
    const char* why;
    std::vector<const char*> args;  // after the program name
    bool plFlag;
    bool verbose;
    // Index into argv, where the program name is 0. With no name given it equals the argument
    // count: 3 after "-v" and "-p".
    int firstName;
};

TEST(OptionScan, ReadsLettersOneByOneAndStopsAtTheFirstName) {
    const OptionCase cases[] = {
        {"no arguments", {}, false, false, 1},
        {"options only", {"-v", "-p"}, true, true, 3},
        {"a lone dash is consumed", {"-", "a"}, false, false, 2},
        {"grouped letters", {"-pv", "a"}, true, true, 2},
        {"upper-case V is verbose", {"-V", "a"}, false, true, 2},
        {"there is no upper-case P", {"-P", "a"}, false, false, 2},
        {"unknown letters are ignored", {"-xq", "a"}, false, false, 2},
        {"a name then an option-like name", {"a", "-v"}, false, false, 1},
        {"double dash is an ignored letter", {"--", "-p", "a"}, true, false, 3},
        {"--help sets p by its letter", {"--help", "a"}, true, false, 2},
        {"an empty argument ends the options", {"-v", "", "a"}, false, true, 2},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Unlike the argv of main, this one has no null pointer at its end, so the count alone
        // bounds the scan.
        std::vector<const char*> argv = {"folio"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandLine cl = scan_options(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(cl.plFlag, c.plFlag);
        EXPECT_EQ(cl.verbose, c.verbose);
        EXPECT_EQ(cl.firstName, c.firstName);
    }
}

}  // namespace
