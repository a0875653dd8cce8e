// The headless host's own bounds: what it keeps of a long run, the window
// pixels it allocates, and the virtual time it charges for work.
#include "platform/headless/headless_host.h"

#include <gtest/gtest.h>

namespace korva::test {
namespace {

TEST(HeadlessHostTest, BoxesShownInALoopAreCountedButOnlyTheFirstAreKept) {
    HeadlessHost host(HeadlessOptions{});
    MessageBoxRequest box;
    box.text = "again";
    box.buttons = BoxButtons::RetryCancel;
    const std::size_t shown = HeadlessHost::kKeptRecords + 5;
    for (std::size_t i = 0; i < shown; ++i)
        EXPECT_EQ(host.MessageBox(box), IdCancel);
    EXPECT_EQ(host.Boxes().size(), HeadlessHost::kKeptRecords);
    EXPECT_EQ(host.UnansweredBoxes(), static_cast<int>(shown));
}

TEST(HeadlessHostTest, WindowPixelsAreBoundedWhateverSizeIsAsked) {
    HeadlessHost host(HeadlessOptions{});
    WindowDesc desc;
    desc.clientWidth = 100000;
    desc.clientHeight = 100000;
    WindowId w = host.CreateWindow(desc);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(host.WindowPixels(w)->width, kMaxClientExtent);
    EXPECT_EQ(host.WindowPixels(w)->height, kMaxClientExtent);
    host.MoveWindow(w, 0, 0, 0, 0, 640, -5);
    EXPECT_EQ(host.WindowPixels(w)->width, 640);
    EXPECT_EQ(host.WindowPixels(w)->height, 0);
    EXPECT_TRUE(host.WindowPixels(w)->pixels.empty());
    host.MoveWindow(w, 0, 0, 0, 0, 65536, 65536);
    EXPECT_EQ(host.WindowPixels(w)->pixels.size(),
              static_cast<std::size_t>(kMaxClientExtent) * kMaxClientExtent);
}

TEST(HeadlessHostTest, StringBytesCostVirtualTime) {
    HeadlessOptions o;
    o.bytesPerMicro = 256;
    HeadlessHost host(std::move(o));
    // 256 000 bytes in one go are a millisecond; so are a thousand small
    // charges of 256 bytes, and so is a count beyond 32 bits in proportion.
    host.ChargeBytes(256000);
    EXPECT_EQ(host.TimeGetTime(), 1u);
    for (int i = 0; i < 1000; ++i)
        host.ChargeBytes(256);
    EXPECT_EQ(host.TimeGetTime(), 2u);
    for (int i = 0; i < 2000; ++i)
        host.ChargeBytes(128);
    EXPECT_EQ(host.TimeGetTime(), 3u);
    host.ChargeBytes(std::uint64_t{256000} << 12);
    EXPECT_EQ(host.TimeGetTime(), 3u + 4096u);
}

} // namespace
} // namespace korva::test
