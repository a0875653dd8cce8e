#include "core/about_box.h"

#include "core/dialog.h"
#include "core/engine.h"
#include "core/interpreter.h"
#include "core/program_profile.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"
#include "files/file_layer.h"
#include "platform/sjis.h"

#include <array>
#include <cstdint>
#include <span>

namespace korva {

namespace {

// The version file's text is taken up to its first control character.
constexpr std::size_t kVersionLineBytes = 255;

std::string TemplateVersionLine(const Engine& e) {
    return e.profile.kind == ProgramKind::Peltan ? "PELTAN Version 1.00" : "KORVA Version 1.00";
}

WindowId DialogOwner(const Engine& e) {
    return e.app.sliceWindow ? e.app.sliceWindow : e.app.mainWindow;
}

} // namespace

std::string AboutVersionLine(Engine& e) {
    // The removal program's about box has a fixed first line: no version
    // file replaces it, whatever entry 12 names.
    const std::string& name = e.config[12];
    if (e.profile.kind == ProgramKind::Peltan || name.empty() || !FileExists(e, name))
        return TemplateVersionLine(e);
    std::array<std::uint8_t, kVersionLineBytes> bytes{};
    if (!ReadFileToBuffer(e, name, std::span<std::uint8_t>(bytes), 0, kVersionLineBytes))
        return TemplateVersionLine(e);
    std::string line;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] >= 0x20; ++i) {
        // A character cut by the 255-byte limit or by a control byte is left out.
        if (IsSjisLead(bytes[i]) && (i + 1 == bytes.size() || bytes[i + 1] < 0x20))
            break;
        line.push_back(static_cast<char>(bytes[i]));
        if (IsSjisLead(bytes[i]))
            line.push_back(static_cast<char>(bytes[++i]));
    }
    return line;
}

std::string AboutBoxCaption() {
    return Sjis("ﾊﾞｰｼﾞｮﾝ情報");
}

std::string AboutBoxText(Engine& e) {
    return AboutVersionLine(e) + "\n" + Sjis("スクリプトで動くマルチメディア実行環境\n") +
           Sjis("絵・文字・音・選択肢でゲームを再生します");
}

void OpenMenuAboutBox(Engine& e) {
    // The system's box is modal, so its menu item cannot open a second one.
    if (e.dialogs.menuAboutOpen)
        return;
    e.host.OpenAboutBox(e.app.mainWindow, AboutBoxCaption(), AboutBoxText(e));
    e.dialogs.menuAboutOpen = 1;
    ServiceMenuAboutBox(e);
}

void ServiceMenuAboutBox(Engine& e) {
    if (!e.dialogs.menuAboutOpen || e.host.IsAboutBoxOpen())
        return;
    e.dialogs.menuAboutOpen = 0;
    FlushInput(e);
    WaitUntilKeyUp(e, e.app.primaryButtonKey);
    BeginReleaseWait(e, kModeReleaseAfterDialog);
}

int CmdAboutDialog(Engine& e) {
    e.scriptIP += 4;
    std::string text = AboutBoxText(e);
    if (!BeginDialogBracket(e))
        return -1;
    e.host.RunAboutBox(DialogOwner(e), AboutBoxCaption(), text);
    EndDialogBracket(e);
    return e.app.closingFlag ? -1 : 1;
}

} // namespace korva
