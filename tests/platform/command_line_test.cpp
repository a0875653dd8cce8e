// Windows command lines split the way the C runtime splits them.
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(SplitCommandLine, RulesOfTheWindowsRuntime) {
    // Backslashes count as escapes only before a quote: each pair gives one, and an odd one left
    // over makes the quote literal, so three and a quote give \". Inside quotes, a doubled quote
    // gives one. An empty quoted pair is still an argument.
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"SETUP.EXE", {"SETUP.EXE"}},
        {"  C:\\GAME\\SETUP.EXE  /q  ", {"C:\\GAME\\SETUP.EXE", "/q"}},
        {"\"C:\\Program Files\\A\\B.EXE\" x", {"C:\\Program Files\\A\\B.EXE", "x"}},
        {"C:\\dir\\\\ a\\\\\\\"b", {"C:\\dir\\\\", "a\\\"b"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p \"\"", {"p", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

} // namespace
} // namespace korva
