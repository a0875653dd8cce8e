// The CD drive dialog's procedure on the host's dialog of controls: the
// automatic entry, then every letter with its drive type from the drive table.
#include "media/cdda_drive_dialog.h"

#include "core/engine.h"
#include "core/program_profile.h"
#include "core/sjis_text.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace korva {

namespace {

constexpr int kDriveList = 1018;
// Indexed by the drive-type query's result.
constexpr const char* kDriveTypeLabels[] = {"不明なドライブ",       "存在しないドライブ",
                                            "リムーバブルディスク", "ハードディスク",
                                            "ネットワークドライブ", "CD-ROM",
                                            "RAMディスク"};
constexpr const char* kOddDriveLabel = "異常なドライブ";

// CddaDriveDlgProc: the list shows item drive + 1; OK stores the selected
// item less one (the automatic entry gives -1, A: gives 0).
class CddaDriveDlgProc final : public ControlDialogHandler {
  public:
    // The drive is the script's value: the item after it wraps rather than
    // overflows, so the largest drive selects nothing.
    explicit CddaDriveDlgProc(CddaDriveDlgResult& result)
        : result_(result),
          selected_(static_cast<int>(static_cast<std::uint32_t>(result.drive) + 1u)) {
        result_.ok = 0;
    }
    int Value(int id) override {
        if (id != kDriveList)
            return 0;
        // An item outside the list leaves none selected, as the list box does.
        return selected_ >= 0 && selected_ <= 26 ? selected_ : -1;
    }
    void Changed(int id, int value, int) override {
        if (id == kDriveList)
            selected_ = value;
    }
    void Ok() {
        result_.ok = 1;
        result_.drive = Value(kDriveList) - 1;
    }

  private:
    CddaDriveDlgResult& result_;
    int selected_;
};

} // namespace

std::string DriveTypeLabel(std::uint32_t driveType) {
    return Sjis(driveType < std::size(kDriveTypeLabels) ? kDriveTypeLabels[driveType]
                                                        : kOddDriveLabel);
}

bool RunCddaDriveDialog(Engine& e) {
    if (!e.profile.hasCdDriveDialog)
        return false;
    ControlDialogRequest request;
    request.owner = e.app.sliceWindow ? e.app.sliceWindow : e.app.mainWindow;
    request.caption = Sjis("CDDAの再生ドライブの指定");
    request.cancelLabel = Sjis("ｷｬﾝｾﾙ");
    request.centreOnScreen = true;
    request.controls.push_back({0,
                                DialogControlKind::Label,
                                Sjis("CDDAを再生するCDROMドライブを指定して下さい"),
                                0,
                                0,
                                {},
                                true});
    std::vector<std::string> items{Sjis("自動設定(OSで設定)")};
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        items.push_back(std::string{letter, ':'} +
                        DriveTypeLabel(e.host.Files().DriveType(letter)));
    request.controls.push_back(
        {kDriveList, DialogControlKind::DropList, "", 0, 0, std::move(items), true});
    CddaDriveDlgProc proc(e.cddaDriveDlgResult);
    if (e.host.RunControlDialog(request, proc) == IdOk)
        proc.Ok();
    return true;
}

} // namespace korva
