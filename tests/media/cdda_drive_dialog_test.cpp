// The cdda/avi lib's drive dialog: the list of every letter with its drive
// type, the entry shown and the one chosen, Cancel writing no drive, the
// release wait after it, and the removal program, whose resources have no
// such dialog.
#include "core/input_support.h"
#include "core/vm_state.h"
#include "media/cd_audio.h"
#include "media/cdda_drive_dialog.h"
#include "platform/cp932.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

struct DriveDialogCase {
    const char* name;
    bool peltan;
    int initial;
    std::vector<BoxReply> replies;
    int shownItem;             // the list's selection as it opened; -2 when no dialog opens
    std::int32_t ok, drive;    // the variables afterwards (preset 55 and 77)
    std::int32_t dialogOk = 0; // the record's OK flag afterwards
};

BoxReply Pick(int item) {
    BoxReply r;
    r.button = 0;
    r.control = DialogControlKind::DropList;
    r.controlId = 1018;
    r.controlValue = item;
    return r;
}
BoxReply Press(int button) {
    BoxReply r;
    r.button = button;
    return r;
}

class DriveDialogTest : public InputFixture,
                        public ::testing::WithParamInterface<DriveDialogCase> {};

// Space is held until 2000 ms: the release wait after the dialog holds the
// script until then, whether or not the dialog opened.
TEST_P(DriveDialogTest, ChoosesADriveWithoutChangingThePlayersDrive) {
    const DriveDialogCase& c = GetParam();
    Options().drives['Q'] = Root() / "disc";
    Options().driveKinds['Q'] = DriveKind::CdRom;
    std::filesystem::create_directories(Root() / "disc");
    Options().input = {Key(0, vk::Space, true), Key(2000, vk::Space, false)};
    int modeInDialog = -1;
    Options().onBox = [&](const RecordedBox&) { modeInDialog = E().vm.mode; };
    for (const BoxReply& r : c.replies)
        Host().QueueReply(r);
    std::vector<std::int32_t> seen;
    std::uint32_t after = 0;
    action = [&](Engine& e, int) {
        seen = {GetVar(e, 1), GetVar(e, 2), GetVar(e, 3), e.cddaDriveDlgResult.ok};
        after = e.host.TimeGetTime();
    };
    Script(c.peltan ? "PELTAN.SO4" : "INIT.SO4", R"(
        _let R1, 55
        _let R2, 77
        _let R4, )" + std::to_string(c.initial) + R"(
        _cdda_drive_dialog R1, R2, R4
        _cd_get_drive R3
        act 1
        _end)");
    EXPECT_EQ(Run(c.peltan ? PeltanTestProfile() : KorvaTestProfile()), 0);
    EXPECT_THAT(seen, ElementsAre(c.ok, c.drive, -1, c.dialogOk));
    EXPECT_GE(after, 2000u);
    const auto boxes = Host().Boxes();
    if (c.shownItem == -2) {
        EXPECT_TRUE(boxes.empty());
        return;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].unanswered);
    EXPECT_EQ(modeInDialog, kModeBox);
    ASSERT_EQ(boxes[0].controlValues.size(), 2u);
    EXPECT_EQ(boxes[0].controlValues[1], c.shownItem);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DriveDialogTest,
    ::testing::Values(
        DriveDialogCase{"DShownOkKeepsIt", false, 3, {Press(IdOk)}, 4, 1, 3, 1},
        DriveDialogCase{"FirstEntryIsAutomatic", false, 3, {Pick(0), Press(IdOk)}, 4, 1, -1, 1},
        DriveDialogCase{"EntryOfEGivesFour", false, -1, {Pick(5), Press(IdOk)}, 0, 1, 4, 1},
        DriveDialogCase{"CancelWritesNoDrive", false, 3, {Pick(0), Press(IdCancel)}, 4, 0, 77},
        DriveDialogCase{
            "LargestDriveSelectsNothing", false, 2147483647, {Press(IdOk)}, -1, 1, -2, 1},
        DriveDialogCase{"RemovalProgramOpensNone", true, 3, {}, -2, 0, 77}),
    [](const auto& info) { return std::string(info.param.name); });

class DriveDialogListTest : public InputFixture {};

// The dialog as the player sees it: its caption and prompt, centred on the
// screen over the slice window, the automatic entry and then all 26 letters
// with their drive types.
TEST_F(DriveDialogListTest, EveryLetterWithItsDriveType) {
    Options().drives['Q'] = Root() / "disc";
    Options().driveKinds['Q'] = DriveKind::CdRom;
    Options().drives['N'] = Root() / "net";
    Options().driveKinds['N'] = DriveKind::Remote;
    std::filesystem::create_directories(Root() / "disc");
    std::filesystem::create_directories(Root() / "net");
    Reply(IdOk);
    WindowId slice = 0;
    action = [&](Engine& e, int) { slice = e.app.sliceWindow; };
    Script("INIT.SO4", "act 1\n_cdda_drive_dialog R1, R2, -1\n_end");
    EXPECT_EQ(Run(), 0);
    const auto boxes = Host().Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const ControlDialogRequest& dialog = boxes[0].controlDialog;
    EXPECT_EQ(BoxCaption(0), "CDDAの再生ドライブの指定");
    EXPECT_EQ(dialog.owner, slice);
    EXPECT_TRUE(dialog.centreOnScreen);
    EXPECT_TRUE(dialog.cancelLabel.has_value());
    ASSERT_EQ(dialog.controls.size(), 2u);
    EXPECT_EQ(Cp932ToUtf8(dialog.controls[0].text), "CDDAを再生するCDROMドライブを指定して下さい");
    const std::vector<std::string>& items = dialog.controls[1].items;
    EXPECT_EQ(dialog.controls[1].id, 1018);
    ASSERT_EQ(items.size(), 27u);
    EXPECT_EQ(Cp932ToUtf8(items[0]), "自動設定(OSで設定)");
    EXPECT_EQ(Cp932ToUtf8(items[1]), "A:存在しないドライブ");
    EXPECT_EQ(Cp932ToUtf8(items[3]), "C:ハードディスク");
    EXPECT_EQ(Cp932ToUtf8(items[14]), "N:ネットワークドライブ");
    EXPECT_EQ(Cp932ToUtf8(items[17]), "Q:CD-ROM");
    EXPECT_EQ(Cp932ToUtf8(items[26]), "Z:存在しないドライブ");
    EXPECT_EQ(boxes[0].controlValues[1], 0);
}

TEST(DriveTypeLabels, EachTypeHasItsTextAndOthersAreOdd) {
    const char* expected[] = {"不明なドライブ", "存在しないドライブ",   "リムーバブルディスク",
                              "ハードディスク", "ネットワークドライブ", "CD-ROM",
                              "RAMディスク",    "異常なドライブ",       "異常なドライブ"};
    const std::uint32_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
    for (std::size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(Cp932ToUtf8(DriveTypeLabel(types[i])), expected[i]) << types[i];
}

} // namespace
} // namespace korva::test
