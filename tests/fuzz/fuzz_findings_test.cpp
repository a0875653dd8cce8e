// What the fuzz targets found, fed again through the same targets: each
// input under fuzz/regressions/TARGET/ with what its run must show now.
#include "entries.h"
#include "fuzz_game.h"
#include "platform/cp932.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using fuzz::FuzzGame;
using fuzz::RunRecord;

struct Finding {
    const char* target;
    const char* input; // file name under fuzz/regressions/TARGET/
    std::function<void(const RunRecord&)> check;
};

std::vector<std::uint8_t> ReadInput(const Finding& f) {
    const fs::path path = fs::path(KORVA_SOURCE_DIR) / "fuzz" / "regressions" / f.target / f.input;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Utf8(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(Cp932ToUtf8(line));
    return out;
}

const Finding kFindings[] = {
    // A loop of 0 % 0 items: the once-only report was built on every item,
    // wall time far past the virtual time. The line is written once, and the
    // run lasts to its virtual limit.
    {"script", "division-by-zero-loop",
     [](const RunRecord& r) {
         EXPECT_THAT(Utf8(r.debugLines),
                     ::testing::ElementsAre("expression without a defined result: 0 divided by 0"));
         EXPECT_TRUE(r.timedOut);
     }},
    // _save_grph of a rectangle 0 pixels wide and some 10^9 rows high: its
    // file is only headers, but every row was visited. Now no row is, and
    // the save goes on to its (refused) write at once.
    {"script", "save-of-a-rectangle-without-width",
     [](const RunRecord& r) {
         EXPECT_THAT(Utf8(r.debugLines),
                     ::testing::Contains("BMP save of a rectangle outside its surface"));
         EXPECT_THAT(Utf8(r.boxes), ::testing::Contains(" が create できません (INIT.SO4)"));
     }},
    // _set_timer_interval with the smallest 32-bit value: the countdown ran
    // down past it, a signed overflow. It wraps now, and the run goes on to
    // its virtual limit without an event.
    {"script", "timer-interval-at-the-smallest-value",
     [](const RunRecord& r) {
         EXPECT_TRUE(r.timedOut);
         EXPECT_THAT(r.boxes, ::testing::IsEmpty());
     }},
    // _put_chip_frame with column and row counts near 2^31: every tile was
    // put, some 10^18 calls. Only the tiles the surface can show are drawn
    // now; the rest count into the frame's size, so the run goes on at once
    // to the broken instruction after it.
    {"script", "frame-of-a-billion-chips",
     [](const RunRecord& r) {
         EXPECT_FALSE(r.timedOut);
         EXPECT_THAT(Utf8(r.boxes),
                     ::testing::ElementsAre(::testing::HasSubstr("命令が壊れています")));
     }},
    // A movie whose MP2 sound drops from two channels to one part way: the
    // resampler made for two read the missing second plane. A frame of
    // another shape gets a resampler of its own now; the feed returning is
    // the check.
    {"movie", "sound-that-drops-a-channel", [](const RunRecord&) {}},
};

class FuzzFindingTest : public ::testing::TestWithParam<Finding> {};

TEST_P(FuzzFindingTest, RunsAsItMustNow) {
    const Finding& f = GetParam();
    const std::vector<std::uint8_t> input = ReadInput(f);
    const auto targets = fuzz::FuzzTargets();
    auto target = std::find_if(targets.begin(), targets.end(),
                               [&](const fuzz::FuzzTarget& t) { return t.name == f.target; });
    ASSERT_NE(target, targets.end());
    target->feed(input);
    f.check(FuzzGame::Instance().LastRun());
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzFindingTest, ::testing::ValuesIn(kFindings),
                         [](const ::testing::TestParamInfo<Finding>& info) {
                             std::string name =
                                 std::string(info.param.target) + "_" + info.param.input;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace korva::test
