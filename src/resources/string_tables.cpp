// The string tables of both programs: the defaults of the nineteen start-up
// settings. An entry meant to be empty holds one line feed.
#include "commands/opcode_map.h"
#include "core/program_profile.h"
#include "platform/cp932.h"

namespace korva {

namespace {

// Entry 9 of both programs, so the two name the same registry value.
constexpr const char* kInstallPathValue =
    "2:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KORVA.EXE\\Path";
constexpr const char* kCdromPathValue =
    "2:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KORVA.EXE\\CDROM";
constexpr const char* kCdromPrompt = "ＣＤ－ＲＯＭの入っているドライブを指定して下さい。";

// Puts each value at the index equal to its setting number, so slot 0 stays unused and a number
// left out reads as an empty string. The index is not checked: numbers must lie in 0 to 19, and of
// two entries with the same number the later one wins.
std::array<std::string, 20> Table(std::initializer_list<std::pair<int, const char*>> entries) {
    std::array<std::string, 20> table;
    for (auto [n, utf8] : entries)
        table[static_cast<std::size_t>(n)] = Utf8ToCp932(utf8);
    return table;
}

// Values are text even where they look like numbers, so a reader of the table has to parse them.
// Fields not assigned here keep the defaults of ProgramProfile.
ProgramProfile MakeKorva() {
    ProgramProfile p;
    p.kind = ProgramKind::Korva;
    p.stringTable = Table({{1, "KORVA"},
                           {2, "800"},
                           {3, "600"},
                           {4, "22000"},
                           {5, "30096"},
                           {6, "INIT.SO4"},
                           {7, "KORVA.DAT"},
                           {8, "KORVA.LST"},
                           {9, kInstallPathValue},
                           {10, "1600"},
                           {11, "1200"},
                           {12, "KORVA.VER"},
                           {13, "1600"},
                           {14, "1200"},
                           {15, kCdromPathValue},
                           {16, "KORVA"},
                           {17, kCdromPrompt},
                           {18, "KORVA.TAG"},
                           {19, "VORDA_KORVA_MAIN"}});
    p.mainWindowStyle = 0x00CB0000; // caption, system menu, minimise and maximise boxes
    p.InstallSubsystems = &InstallKorvaSubsystems;
    return p;
}

// Entries 12 and 15 hold the line feed for an empty setting, which keeps them distinct from a slot
// left out of the list. Entries 10, 11, 13 and 14 repeat the 800 and 600 of entries 2 and 3, where
// Korva has 1600 and 1200.
ProgramProfile MakePeltan() {
    ProgramProfile p;
    p.kind = ProgramKind::Peltan;
    p.stringTable = Table({{1, "KORVA 削除"},
                           {2, "800"},
                           {3, "600"},
                           {4, "22000"},
                           {5, "30096"},
                           {6, "PELTAN.SO4"},
                           {7, "KORVU.DAT"},
                           {8, "KORVU.LST"},
                           {9, kInstallPathValue},
                           {10, "800"},
                           {11, "600"},
                           {12, "\n"},
                           {13, "800"},
                           {14, "600"},
                           {15, "\n"},
                           {16, "セットアップ"},
                           {17, kCdromPrompt},
                           {18, "KORVU.TAG"},
                           {19, "VORDA_KORVA_PELTAN"}});
    p.mainWindowStyle = 0x00C80000; // caption and system menu only
    // MakeKorva leaves this field at its default.
    p.hasCdDriveDialog = false;
    p.InstallSubsystems = &InstallPeltanSubsystems;
    return p;
}

} // namespace

// The profile is built once, on the first call, and the same object is returned from then on, so
// the reference may be kept.
const ProgramProfile& KorvaProfile() {
    static const ProgramProfile profile = MakeKorva();
    return profile;
}

const ProgramProfile& PeltanProfile() {
    static const ProgramProfile profile = MakePeltan();
    return profile;
}

} // namespace korva
