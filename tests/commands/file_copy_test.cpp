// The metered copy one chunk per tick with its bar, its failures, and the
// copy that unpacks a packed source.
#include "commands/file_copy.h"
#include "core/flow_support.h"
#include "files/lzss_encode.h"
#include "graphics/graphics_fixture.h"
#include "platform/cp932.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// With a full width of 100 pixels, a drawn width reads directly as the percentage of the source
// copied so far.
constexpr int kBar = 1, kTarget = 2, kFullWidth = 100;

class CopyMeterTest : public GraphicsTest {
  protected:
    // Opens for writing with truncation, so an existing file of that name is replaced. The unnamed
    // stream closes at the end of the statement, which puts the bytes on disk before the next line
    // runs.
    void Put(const std::string& rel, const std::string& bytes) {
        std::ofstream(DriveC() / rel, std::ios::binary) << bytes;
    }
    // Bar surface 1 holds the full bar (colour 7); target surface 2 starts
    // blank; both off-screen.
    static void MakeBar(Engine& e) {
        // A failed ASSERT here returns from MakeBar only. The calling probe goes on and fails
        // later at its own checks.
        ASSERT_TRUE(MakeSurface(e, kBar, 0, 0, 0, 0, kFullWidth, 4));
        ASSERT_TRUE(MakeSurface(e, kTarget, 0, 0, 0, 0, kFullWidth, 4));
        auto& px = e.surfaces[kBar].dib.pixels;
        std::fill(px.begin(), px.end(), 7);
    }
    // How much of the target's first row shows the bar.
    static int DrawnWidth(Engine& e) {
        const Surface& t = e.surfaces[kTarget];
        int w = 0;
        // Counts from the left edge and stops at the first pixel that is not 7, so a gap in the
        // bar ends the count. The null check ends it where the surface has no pixel to read.
        while (w < kFullWidth && t.PixelBytes(w, 0) && *t.PixelBytes(w, 0) == 7)
            ++w;
        return w;
    }
    static int Init(Engine& e, const std::string& src, const std::string& dst, int chunk,
                    int retry) {
        return InitCopyFileMeter(e, src, dst, chunk, kBar, 0, 0, kFullWidth, 4, kTarget, 0, 0,
                                 retry);
    }
};

TEST_F(CopyMeterTest, OneChunkPerTickGrowsTheBarAndCarriesTimeAndAttributeOver) {
    std::string data(250000, '\0');
    // The i / 1000 term keeps the chunks distinct: bytes 100000 apart differ by 700000 + 100,
    // which is 196 modulo 256. A chunk repeated or written out of order therefore fails the
    // comparison below.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 1000);
    Put("SRC.BIN", data);
    // Ten days in the past, so a copy that merely kept its own creation time would miss the drift
    // check by far.
    fs::last_write_time(DriveC() / "SRC.BIN",
                        fs::file_time_type::clock::now() - std::chrono::hours(240));
    // Comes after the content and the time are written, because the source is read-only from here
    // on.
    fs::permissions(DriveC() / "SRC.BIN", fs::perms::owner_read, fs::perm_options::replace);
    std::vector<int> widths, results;
    RunProbe([&](Engine& e) {
        MakeBar(e);
        ASSERT_EQ(Init(e, "C:\\SRC.BIN", "C:\\DST.BIN", 100000, 1), 1);
        widths.push_back(DrawnWidth(e));
        // 250000 bytes in chunks of 100000 need three ticks, the last one carrying 50000.
        for (int tick = 0; tick < 3; ++tick) {
            results.push_back(CopyFileMeter(e, 1));
            widths.push_back(DrawnWidth(e));
            // Nothing takes the destination's name before the copy is whole.
            EXPECT_EQ(fs::exists(DriveC() / "DST.BIN"), tick == 2);
        }
    });
    // -1 means that more chunks remain and 0 that the copy is complete; the failure test below
    // shows 1.
    EXPECT_THAT(results, ElementsAre(-1, -1, 0));
    // The first width is taken after the init and before any tick. The others are 100000, 200000
    // and 250000 of 250000 bytes, scaled to 100 pixels.
    EXPECT_THAT(widths, ElementsAre(0, 40, 80, 100));
    std::vector<std::uint8_t> copy = ReadHostFile(DriveC() / "DST.BIN");
    EXPECT_EQ(std::string(copy.begin(), copy.end()), data);
    // File times are kept in 100 ns units.
    auto drift =
        fs::last_write_time(DriveC() / "DST.BIN") - fs::last_write_time(DriveC() / "SRC.BIN");
    EXPECT_LT(std::chrono::abs(drift), std::chrono::microseconds(1));
    EXPECT_EQ(fs::status(DriveC() / "DST.BIN").permissions() & fs::perms::owner_write,
              fs::perms::none);
    fs::permissions(DriveC() / "DST.BIN", fs::perms::owner_all, fs::perm_options::add);
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(CopyMeterTest, AnEmptySourceIsFullAtOnceAndDoneOnTheFirstTick) {
    Put("EMPTY.BIN", "");
    // Neither start value is an expected one, so a probe that stops early fails the checks.
    int width = -1, result = -2;
    RunProbe([&](Engine& e) {
        MakeBar(e);
        ASSERT_EQ(Init(e, "C:\\EMPTY.BIN", "C:\\DST.BIN", 4096, 1), 1);
        width = DrawnWidth(e);
        result = CopyFileMeter(e, 1);
    });
    EXPECT_EQ(width, kFullWidth);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fs::exists(DriveC() / "DST.BIN"));
}

// A copy that breaks off midway must report 1, keep the old destination and remove its temporary
// file, whether or not the user is asked.
TEST_F(CopyMeterTest, FailuresLeaveNoHalfCopy) {
    struct Case {
        const char* name;
        int retry;
        std::vector<std::string> boxes;
    };
    for (const Case& c :
         {Case{"silent", 0, {}},
          Case{"asked", 1, {"C:\\SRC.BIN が read できません(CopyFileMeter) (INIT.SO4)"}}}) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each row first tears that down and builds a
        // fresh fixture. The framework's closing TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        // The silent row opens no box and leaves its Cancel unused, so old replies are dropped
        // before this row's is added.
        Options().replies.clear();
        Reply(IdCancel);
        Put("SRC.BIN", std::string(3000, 'x'));
        Put("DST.BIN", "previous");
        std::vector<int> results;
        RunProbe([&](Engine& e) {
            MakeBar(e);
            ASSERT_EQ(Init(e, "C:\\SRC.BIN", "C:\\DST.BIN", 1000, c.retry), 1);
            // The first tick takes bytes 0 to 999 and returns -1. After the cut to 1000 bytes the
            // next tick has nothing left to read at its position.
            results.push_back(CopyFileMeter(e, c.retry));
            // The source shrinks away under the copy.
            fs::resize_file(DriveC() / "SRC.BIN", 1000);
            results.push_back(CopyFileMeter(e, c.retry));
        });
        EXPECT_THAT(results, ElementsAre(-1, 1));
        std::vector<std::uint8_t> dst = ReadHostFile(DriveC() / "DST.BIN");
        EXPECT_EQ(std::string(dst.begin(), dst.end()), "previous");
        EXPECT_EQ(BoxTexts(), c.boxes);
        bool tempLeft = false;
        for (const auto& entry : fs::directory_iterator(DriveC()))
            tempLeft |= entry.path().extension() == ".korva-tmp";
        EXPECT_FALSE(tempLeft);
    }
}

// The init returns 0 both times, but only the second call passes the retry flag, so exactly one
// box is expected.
TEST_F(CopyMeterTest, MissingSourceAsksOnlyWithTheRetryFlag) {
    Reply(IdCancel);
    std::vector<int> results;
    RunProbe([&](Engine& e) {
        MakeBar(e);
        results.push_back(Init(e, "C:\\NONE.BIN", "C:\\DST.BIN", 1000, 0));
        results.push_back(Init(e, "C:\\NONE.BIN", "C:\\DST.BIN", 1000, 1));
    });
    EXPECT_THAT(results, ElementsAre(0, 0));
    EXPECT_THAT(BoxTexts(), ElementsAre("C:\\NONE.BIN が open できません (INIT.SO4)"));
}

TEST_F(CopyMeterTest, CopyFileExpWritesTheUnpackedImage) {
    std::string data(5000, 'a');
    // Puts a digit at every seventh byte, such as '0' at 0, '7' at 7 and '4' at 14, which mixes
    // runs of six equal letters with changing bytes.
    for (std::size_t i = 0; i < data.size(); i += 7)
        data[i] = static_cast<char>('0' + i % 10);
    // Sized for the encoder's upper bound first, then cut to the length it reports, so no unused
    // tail reaches the packed file.
    std::vector<std::uint8_t> packed(LzssEncodeBound(data.size()));
    std::uint32_t n = LzssEncode(
        std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), packed);
    ASSERT_GT(n, 0u);
    packed.resize(n);
    WriteGameFile("PACKED.BIN", packed);
    int result = -1;
    RunProbe([&](Engine& e) { result = CopyFileExp(e, "PACKED.BIN", "C:\\OUT.BIN", 1); });
    // Success is 1 here, whereas CopyFileMeter reports a finished copy as 0.
    EXPECT_EQ(result, 1);
    std::vector<std::uint8_t> out = ReadHostFile(DriveC() / "OUT.BIN");
    EXPECT_EQ(std::string(out.begin(), out.end()), data);
}

// The command through wait mode 12: the script waits out the copy and finds
// its result in the variable.
class CopyMeterCommandTest : public FlowFixture {};

TEST_F(CopyMeterCommandTest, TheScriptWaitsForTheCopyAndReadsItsResult) {
    std::ofstream(DriveC() / "SRC.BIN", std::ios::binary) << std::string(10000, 'q');
    Script("INIT.SO4", R"(
        _copy_file_meter "C:\\SRC.BIN", "C:\\DST.BIN", 3000, 0, 0, 0, 0, 0, 0, 0, 0, R10
        act 1
        _copy_file_meter "C:\\NONE.BIN", "C:\\DST2.BIN", 3000, 0, 0, 0, 0, 0, 0, 0, 0, R10
        act 2
        _end)");
    std::vector<std::pair<std::int32_t, std::uint32_t>> seen; // R10 and the time
    action = [&](Engine& e, int) { seen.emplace_back(GetVar(e, 10), Host().TimeGetTime()); };
    Run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 0);
    // The source that cannot be opened gives the script 1, the same value as a copy that fails
    // midway, although InitCopyFileMeter itself returns 0 for it.
    EXPECT_EQ(seen[1].first, 1);
    // Four chunks of 3000 bytes: four ticks of 55 ms at least.
    EXPECT_GE(seen[0].second, 4u * 55u);
    EXPECT_FALSE(fs::exists(DriveC() / "DST2.BIN"));
    EXPECT_EQ(ReadHostFile(DriveC() / "DST.BIN").size(), 10000u);
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

} // namespace
} // namespace korva::test
