#include "files/path_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva {
namespace {

TEST(PathHelpersTest, AddTrailingBackslashLooksAtTheLastCharacter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\\"},
        {"C:", "C:\\"},
        {"C:\\GAME\\", "C:\\GAME\\"},
        // "表" ends in the byte 0x5C, which is its trail byte, not a backslash.
        {"C:\\\x95\x5C", "C:\\\x95\x5C\\"},
        {"C:\\\x95\x5C\\", "C:\\\x95\x5C\\"},
    };
    for (const auto& [in, out] : cases) {
        std::string path = in;
        AddTrailingBackslash(path);
        EXPECT_EQ(path, out);
    }
}

} // namespace
} // namespace korva
