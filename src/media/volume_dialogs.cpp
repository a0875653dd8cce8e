// The dialog procedures of the two volume dialogs, on the host's dialog of
// controls.
#include "media/volume_dialogs.h"

#include "core/engine.h"
#include "core/sjis_text.h"
#include "media/volume_channels.h"

#include <string>
#include <vector>

namespace korva {

namespace {

// Builds two modal dialogs and answers the host for their controls: the settings of the volume
// channels and the question for the number of CD-ROM drives. Control ids tie request and handler
// together: RunVolumeDialog hands out the ids of kRows, and VolumeDlgProc finds the row again from
// the id the host passes. The settings have no copy here, so Value reads the channel records,
// while Changed writes them or passes the choice on to the volume system at once. The drive count
// instead stays in its own handler until the dialog ends with OK.
struct ChannelRow {
    const char* label;
    int slider, list, check;
};
// Indexed by VolumeChannelId, so the rows must keep the order main, CD, MIDI, wave. The ids follow
// no step from row to row (main's box is 1032, not 1021), so the handler searches the table
// instead of computing a row.
constexpr ChannelRow kRows[kVolumeChannels] = {
    {"ﾎﾞﾘｭｰﾑｺﾝﾄﾛｰﾙ", 1019, 1020, 1032},
    {"CDｵｰﾃﾞｨｵ(CDDA)", 1033, 1034, 1035},
    {"内蔵Midiｱｳﾄ\n(GM/GS)", 1036, 1037, 1038},
    {"Waveｱｳﾄ(音声)", 1039, 1040, 1041},
};
constexpr const char* kRestoreText = "タスクの切り替えやゲームの終了時に起動前の値に戻す";
constexpr const char* kMixer = "ミキサーを使用してボリュームをコントロールする";
constexpr const char* kAuto = "ミキサーを使用してボリュームをコントロールする(自動)";
constexpr const char* kNoControl = "ボリュームをコントロールしない";
constexpr const char* kDriveInternal = "CD-ROMドライブ内部のボリュームをコントロールする";
// The order here fixes route numbers: two items stand ahead of these in the main list, so they are
// route types 2 to 9.
constexpr const char* kMainDestinations[] = {"(デジタル,mixerOpen)",     "(ライン,mixerOpen,)",
                                             "(モニター,mixerOpen,)",    "(スピーカー,mixerOpen,)",
                                             "(ヘッドフォン,mixerOpen)", "(テレフォン,mixerOpen,)",
                                             "(Waveイン,mixerOpen,)",    "(Voiceイン,mixerOpen,)"};
// CD, MIDI and wave share these, but from different positions: they start at 4 for CD, which has
// the extra drive entry, and at 3 for MIDI and wave.
constexpr const char* kSources[] = {
    "(デジタル,mixerOpen)",    "(ライン,mixerOpen,)",      "(マイクロフォン,mixerOpen,)",
    "(Midiアウト,mixerOpen,)", "(CDオーディオ,mixerOpen)", "(テレフォン,mixerOpen,)",
    "(PCSPEAKER,mixerOpen,)",  "(Waveアウト,mixerOpen,)",  "(AUX,mixerOpen,)",
    "(ANALOG,mixerOpen,)"};
constexpr const char* kDriveRouteWarning =
    "【CD-ROMドライブ内部のボリュームをコントロールする】場合、\n"
    "ボリュームコントロールではなくCD-ROMドライブ自身を操作しますので、\n"
    "ボリュームコントロールで元のボリュームに戻せません。\n"
    "【タスクの切り替えやゲームの終了時に起動前の値に戻す】にチェックがされていない場合、\n"
    "そのままの値でゲームを終了しますので、ゲーム後にボリュームがどうしても低いなどの場合も\n"
    "ボリュームコントロールでは元には戻せません。\n"
    "出来るだけゲーム終了時には値を最大にして終了して下さい\n";
constexpr const char* kDriveCounts[] = {"無し", "１台", "２台", "３台",
                                        "４台", "５台", "６台", "７台"};

// An item's position is the route type itself, so moving or inserting one changes what the types
// in the records mean. For CD: 0 automatic, 1 auxSetVolume, 2 the drive itself, 3 no control, 4
// and up the source lines.
std::vector<std::string> RouteItems(VolumeChannelId c) {
    std::vector<std::string> items{Sjis(kAuto)};
    auto mixer = [&items](const char* tail) { items.push_back(Sjis(std::string(kMixer) + tail)); };
    switch (c) {
    case VolumeChannelId::Main:
        items.push_back(Sjis(kNoControl));
        for (const char* d : kMainDestinations)
            mixer(d);
        // Main leaves early because its lines are mixer destinations; the other channels break out
        // of the switch to get the source lines.
        return items;
    case VolumeChannelId::Cd:
        mixer("(auxSetVolume)");
        items.push_back(Sjis(kDriveInternal));
        items.push_back(Sjis(kNoControl));
        break;
    case VolumeChannelId::Midi:
        mixer("(midiOutSetVolume)");
        items.push_back(Sjis(kNoControl));
        break;
    case VolumeChannelId::Wave:
        mixer("(waveOutSetVolume)");
        items.push_back(Sjis(kNoControl));
        break;
    }
    for (const char* s : kSources)
        mixer(s);
    return items;
}

VolumeChannel& ChannelOf(Engine& e, int row) {
    return e.volume.channels[static_cast<std::size_t>(row)];
}

// VolumeDlgProc: the controls show the channel records themselves.
class VolumeDlgProc final : public ControlDialogHandler {
  public:
    explicit VolumeDlgProc(Engine& e) : e_(e) {}

    int Value(int id) override {
        for (int row = 0; row < kVolumeChannels; ++row) {
            const VolumeChannel& c = ChannelOf(e_, row);
            // A level outside the slider's 0 to 1000 is shown at the nearer end; the record itself
            // is not corrected.
            if (id == kRows[row].slider)
                return c.level < 0 ? 0 : c.level > 1000 ? 1000 : c.level;
            // A route type beyond the channel's list gives -1 instead of a position in it.
            if (id == kRows[row].list)
                return c.routeType >= 0 &&
                               c.routeType < RouteTypeCount(static_cast<VolumeChannelId>(row))
                           ? c.routeType
                           : -1;
            if (id == kRows[row].check)
                return c.restoreFlag != 0 ? 1 : 0;
        }
        return 0;
    }

    void Changed(int id, int value, int code) override {
        for (int row = 0; row < kVolumeChannels; ++row) {
            auto channel = static_cast<VolumeChannelId>(row);
            if (id == kRows[row].slider) {
                // Every scroll code up to the bottom moves the level; the end
                // of tracking changes nothing more.
                if (code >= 0 && code <= 7) {
                    // VolumeApply is told only the channel, so the new level has to be in the
                    // record before the call.
                    ChannelOf(e_, row).level = value;
                    VolumeApply(e_, channel);
                }
                return;
            }
            if (id == kRows[row].list) {
                // Position 2 of the CD list is the drive entry. The box only informs: its answer
                // is not read, and the route is set after it either way.
                if (channel == VolumeChannelId::Cd && value == 2)
                    WarnDriveRoute();
                VolumeSetType(e_, channel, value);
                return;
            }
            if (id == kRows[row].check) {
                // Only the flag changes here; no device is written.
                ChannelOf(e_, row).restoreFlag = value != 0 ? 1 : 0;
                return;
            }
        }
    }

  private:
    void WarnDriveRoute() {
        MessageBoxRequest box;
        box.owner = e_.volume.dialogWindow;
        box.caption = e_.config[1];
        box.text = Sjis(kDriveRouteWarning);
        box.icon = BoxIcon::Warning;
        e_.host.MessageBox(box);
    }

    Engine& e_;
};

// The list starts at "none", so the selected position is already the number of drives.
class CdDriveCountDlgProc final : public ControlDialogHandler {
  public:
    int Value(int) override { return selected_; }
    void Changed(int id, int value, int) override {
        if (id == 1020)
            selected_ = value;
    }
    int selected_ = 0;
};

} // namespace

void RunVolumeDialog(Engine& e) {
    ControlDialogRequest request;
    request.owner = e.app.sliceWindow;
    request.caption = Sjis("ﾎﾞﾘｭｰﾑの設定");
    for (int row = 0; row < kVolumeChannels; ++row) {
        const ChannelRow& r = kRows[row];
        // Id 0 belongs to no row of kRows, so the handler answers 0 for a label and ignores its
        // changes.
        request.controls.push_back({0, DialogControlKind::Label, Sjis(r.label), 0, 0, {}, true});
        request.controls.push_back({r.slider, DialogControlKind::Slider, "", 0, 1000, {}, false});
        request.controls.push_back({r.list, DialogControlKind::DropList, "", 0, 0,
                                    RouteItems(static_cast<VolumeChannelId>(row)), false});
        request.controls.push_back(
            {r.check, DialogControlKind::CheckBox, Sjis(kRestoreText), 0, 0, {}, false});
    }
    // The dialog is the owner of the drive route's boxes, also after it closes.
    e.volume.dialogWindow = request.owner;
    VolumeDlgProc proc(e);
    e.host.RunControlDialog(request, proc);
}

int RunCdDriveCountDialog(Engine& e) {
    ControlDialogRequest request;
    // This is the window RunVolumeDialog left behind, or 0 when that dialog has not run yet.
    request.owner = e.volume.dialogWindow;
    request.caption = Sjis("CD-ROMドライブの台数");
    request.cancelLabel = Sjis("ｷｬﾝｾﾙ");
    request.controls.push_back(
        {0,
         DialogControlKind::Label,
         Sjis("お使いのコンピューターにCD-ROMドライブ\n(CD-RドライブやDVDドライブも含めて)\n"
              "何台つながっていますか?"),
         0,
         0,
         {},
         true});
    std::vector<std::string> items;
    for (const char* n : kDriveCounts)
        items.push_back(Sjis(n));
    request.controls.push_back({1020, DialogControlKind::DropList, "", 0, 0, items, true});
    CdDriveCountDlgProc proc;
    // Cancel and OK on the first entry both give 0, so OpenDriveRoute cannot tell them apart and
    // records no drive in either case.
    return e.host.RunControlDialog(request, proc) == IdOk ? proc.selected_ : 0;
}

} // namespace korva
