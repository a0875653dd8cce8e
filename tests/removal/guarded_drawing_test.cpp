// The removal program's drawing primitives leave surfaces without pixels
// alone before any other step: where KORVA reports, refuses with a box or
// reads zeros, the removal program does nothing at all.
#include "graphics/copy.h"
#include "graphics/fill.h"
#include "graphics/gradation.h"
#include "graphics/graphics_fixture.h"
#include "graphics/pixels24.h"

#include <gtest/gtest.h>

#include <functional>

namespace korva::test {
namespace {

// Slot 4 holds a 24-bit surface, slot 5 an 8-bit one; slot 6 never had pixels.
constexpr int kWith24 = 4, kWith8 = 5, kWithout = 6;
// Twelve script variables, 2100 to 2111, are watched for writes by the pixel readers.
constexpr int kFirstVar = 2100, kVarCount = 12;

struct GuardCase {
    const char* name;
    std::function<int(Engine&)> act; // a result where the primitive has one
};

// What a primitive left behind: its result, boxes, log lines, variables.
struct Trace {
    int result = 0;
    std::size_t boxes = 0, logLines = 0;
    bool varsKept = true;
    // The defaulted comparison covers all four members, so Trace{} stands for "did nothing":
    // result 0, no box, no log line, variables intact.
    bool operator==(const Trace&) const = default;
};

class GuardedDrawingTest : public GraphicsTest, public ::testing::WithParamInterface<GuardCase> {
  protected:
    // A failed ASSERT inside the probe leaves only the lambda, so a trace of defaults then comes
    // back; gtest has already marked the test as failed by that point.
    Trace RunIn(const ProgramProfile& profile) {
        Trace t;
        RunProbe(
            [&](Engine& e) {
                ASSERT_TRUE(MakeSurface(e, kWith24, 1, 0, 0, 0, 8, 4));
                ASSERT_EQ(CreateDIB(e, kWith24, e.palette.dibColorTable, 24), 1);
                ASSERT_TRUE(MakeSurface(e, kWith8, 1, 0, 0, 0, 8, 4));
                // Slot 6 gets the same 8 x 4 size and type as the others but no MakeSurface call,
                // so the lack of pixels is what sets it apart, not an empty size.
                e.surfaces[kWithout].width = 8;
                e.surfaces[kWithout].height = 4;
                e.surfaces[kWithout].type = 1;
                // Seeded with 7 rather than 0, so that a primitive storing zeros is noticed.
                for (int i = 0; i < kVarCount; ++i)
                    e.scriptVars[kFirstVar + i] = 7;
                // Counted after the surfaces are made, so that only what the primitive itself adds
                // enters the trace.
                const std::size_t boxes = Host().Boxes().size();
                const std::size_t lines = e.debugLog.lines.size();
                const int depth = e.vm.depth;
                t.result = GetParam().act(e);
                t.boxes = Host().Boxes().size() - boxes;
                t.logLines = e.debugLog.lines.size() - lines;
                for (int i = 0; i < kVarCount; ++i)
                    t.varsKept = t.varsKept && e.scriptVars[kFirstVar + i] == 7;
                // A primitive that queued a wait would leave the VM deeper than before. This is
                // checked in both programs and is not part of the trace.
                EXPECT_EQ(e.vm.depth, depth) << "no wait was pushed";
            },
            profile);
        return t;
    }
};

TEST_P(GuardedDrawingTest, TheRemovalProgramDoesNothingWhereKorvaReports) {
    const Trace korva = RunIn(KorvaTestProfile());
    // Without this check a case whose arguments trigger no guard in either program would pass and
    // prove nothing.
    EXPECT_NE(korva, Trace{}) << "KORVA's form leaves a trace";
    const Trace peltan = RunIn(PeltanTestProfile());
    EXPECT_EQ(peltan, Trace{});
}

// Each case passes slot 6 as source or target and valid slots elsewhere; the last lambda turns the
// case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Primitives, GuardedDrawingTest,
    ::testing::Values(
        GuardCase{"ClsDissolveIntoNothing",
                  [](Engine& e) { return ClsRect(e, 3, 1, 0, kWithout, 0, 0, 4, 2, 1); }},
        GuardCase{"CopyFrom24IntoNothing",
                  [](Engine& e) {
                      return CopyRect(e, 0, -1, 0, kWith24, 0, 0, 4, 2, kWithout, 0, 0, 1);
                  }},
        GuardCase{
            "CopyDissolveFromNothing",
            [](Engine& e) { return CopyRect(e, 3, -1, 0, kWithout, 0, 0, 4, 2, kWith8, 0, 0, 1); }},
        GuardCase{"ReadPixelsFromNothing",
                  [](Engine& e) {
                      ReadPixels24(e, kWithout, 0, 0, 2, 2, kFirstVar);
                      return 0;
                  }},
        GuardCase{"WritePixelsIntoNothing",
                  [](Engine& e) {
                      WritePixels24(e, kFirstVar, kWithout, 0, 0, 2, 2, 1);
                      return 0;
                  }},
        GuardCase{"BlendIntoNothing",
                  [](Engine& e) {
                      GradBlend(e, 128, kWith24, 0, 0, kWith24, 0, 0, 4, 2, kWithout, 0, 0, 1);
                      return 0;
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korva::test
