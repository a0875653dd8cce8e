/*
 * Carries the program from launch to exit through one Engine that each step fills in for the next.
 * WinMain runs InitPre, which works without a window, creates the main window, and then InitNext
 * sizes the script variables, loads the first text and starts the engine timer. Configuration
 * comes from a file beside the module or else from the profile's string table, and lands in
 * e.config entries that later steps read as numbers, paths or names. When either init stage
 * returns 0, WinMain shows a warning box and calls AppTerm, whose work runs once, guarded by
 * teardownDone.
 */
#include "core/startup.h"

#include "core/debug_windows.h"
#include "core/display_mode.h"
#include "core/engine.h"
#include "core/frame_metrics.h"
#include "core/game_state_snapshot.h"
#include "core/interpreter.h"
#include "core/menus.h"
#include "core/message_box.h"
#include "core/program_profile.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/text_levels.h"
#include "core/vm_state.h"
#include "core/wheel_map.h"
#include "core/window_proc.h"
#include "files/file_layer.h"
#include "files/path_helpers.h"
#include "files/registry_path.h"
#include "files/text_lines.h"
#include "platform/file_namespace.h"
#include "platform/sjis.h"
#include "removal/install_folder.h"

#include <algorithm>

namespace korva {

namespace {

constexpr std::size_t kEntryLimit = 259;   // bytes of an entry without its NUL
constexpr std::size_t kCaptionLimit = 255; // entry 1
constexpr std::size_t kExpandLimit = 255;  // the 256-byte work buffer of "*" expansion

// Configuration-file lines in the order of the entries they fill.
constexpr int kLineEntries[kConfigEntries] = {1,  2,  3,  4,  5,  6,  7,  8,  18, 9,
                                              10, 11, 12, 13, 14, 15, 16, 17, 19};

// Entry 1 becomes both the caption and the window class name, hence its tighter limit. Both
// configuration sources apply these limits.
std::size_t EntryLimit(int entry) {
    return entry == 1 ? kCaptionLimit : kEntryLimit;
}

// Reads the configuration file as a C runtime text stream with fgets would:
// each line up to its line feed or the entry's limit; a longer line goes on
// as the next line.
bool ReadConfigFile(Engine& e, const std::string& path) {
    HostFile file = e.host.Files().OpenRead(path);
    if (!file.IsOpen())
        return false;
    std::string content;
    char buffer[4096];
    std::uint32_t got = 0;
    while (file.Read(buffer, sizeof buffer, got) && got > 0)
        content.append(buffer, got);
    // Text mode: CR LF reads as LF.
    std::erase(content, '\r');

    std::size_t pos = 0;
    // The ninth line fills entry 18 and the tenth fills entry 9, so line and entry numbers differ
    // from there until the last line, which fills entry 19. Once the content runs out, the
    // remaining entries become empty texts and the read still succeeds.
    for (int entry : kLineEntries) {
        std::string line;
        if (pos < content.size()) {
            std::size_t limit = EntryLimit(entry);
            std::size_t end = content.find('\n', pos);
            std::size_t take = (end == std::string::npos ? content.size() : end + 1) - pos;
            // The line feed counts towards the limit and stays in the entry until InitPre cuts it
            // off. A first line of 300 bytes gives 255 to entry 1 and the other 45 to entry 2.
            take = std::min(take, limit);
            line = content.substr(pos, take);
            pos += take;
        }
        // pos has already moved past this line, so entry 7 still gets the line after it.
        if (entry == 6 && !e.textSlots[0].empty())
            continue; // read and dropped
        e.config[entry] = line;
    }
    return true;
}

// Stops at the first empty text, which makes InitPre give up. An entry holding one line feed
// passes the test here and becomes empty later in CutAtControlChar.
bool LoadStringTable(Engine& e) {
    for (int entry : kLineEntries) {
        if (entry == 6 && !e.textSlots[0].empty())
            continue;
        const std::string& text = e.profile.stringTable[static_cast<std::size_t>(entry)];
        if (text.empty())
            return false; // a text of length 0 counts as missing
        e.config[entry] = text.substr(0, EntryLimit(entry));
    }
    return true;
}

void SplitModulePath(Engine& e) {
    const std::string& path = e.paths.modulePath;
    std::size_t slash = FindLastBackslash(path);
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    e.paths.exeDir = path.substr(0, nameStart);
    std::string name = path.substr(nameStart);
    e.paths.baseName = name.substr(0, name.find('.'));
}

// Has to run after InitPre, which resets every surface and would wipe these fields, and before
// CreateMainWindow, which copies style, position and size from surface 0.
void PlaceMainWindowAtStart(Engine& e) {
    Surface& s0 = e.surfaces[0];
    s0.exStyle = 0;
    s0.style = e.profile.mainWindowStyle;
    s0.type = 1;
    s0.zOrder = 0;
    LayOutMainSurface(e);
    CentreMainSurface(e);
}

bool CreateMainWindow(Engine& e) {
    Surface& s0 = e.surfaces[0];
    WindowDesc desc;
    desc.className = e.app.mainClassName;
    desc.caption = e.config[1];
    desc.style = s0.style;
    desc.exStyle = s0.exStyle;
    desc.x = s0.windowX;
    desc.y = s0.windowY;
    desc.width = s0.windowWidth;
    desc.height = s0.windowHeight;
    // A size no backend makes (a .cfg of 100000 x 100000) gets a bounded
    // window; the surface itself then fails its screen allocation with the
    // box that start-up shows for it.
    desc.clientWidth = BoundClientExtent(s0.zoomWidth);
    desc.clientHeight = BoundClientExtent(s0.zoomHeight);
    desc.hasMenu = true;
    WindowId w = e.host.CreateWindow(desc);
    if (w == 0)
        return false;
    s0.window = w;
    e.app.mainWindow = w;
    e.host.EnableIme(false);
    return true;
}

// Before the main window exists there is no owner, and entry 1 may not have been read yet, so the
// unowned form uses a fixed caption.
void ShowStartupFailure(Engine& e, const char* utf8Text, bool owned) {
    MessageBoxRequest r;
    r.owner = owned ? e.app.mainWindow : 0;
    r.caption = owned ? e.config[1] : std::string("vorda");
    r.text = Sjis(utf8Text);
    r.buttons = BoxButtons::Ok;
    r.icon = BoxIcon::Warning;
    e.host.MessageBox(r);
}

// Reads a folder from a registry value for the install and CD-ROM folders.
// False when the value exists but cannot be read.
bool ReadFolderFromRegistry(Engine& e, int entry, std::string& folder) {
    // An entry that is not given, or a registry path that does not exist, leaves the folder empty
    // and counts as success.
    folder.clear();
    if (!e.config.Given(entry) || !RegPathExists(e, e.config[entry]))
        return true;
    if (!RegGetValue(e, e.config[entry], folder, kNameBufferSize - 1)) {
        folder.clear();
        return false;
    }
    // A string value ends at its NUL.
    folder = folder.substr(0, folder.find('\0'));
    AddTrailingBackslash(folder);
    return true;
}

// Entry 7 is either a keyword or the first archive operand. DEBUG goes on even when the module's
// own archive does not open, while EXE requires it and shows its own box. Otherwise entries 7, 8
// and 18 go to OpenArchive; if 7 or 8 is not given or the hook is unset, nothing is opened and
// start-up continues.
bool OpenArchiveAtStartup(Engine& e) {
    const std::string& kind = e.config[7];
    if (SjisEqualNoCase(kind, "DEBUG")) {
        if (e.hooks.OpenExeArchive)
            e.hooks.OpenExeArchive(e, e.paths.modulePath);
        return true;
    }
    if (SjisEqualNoCase(kind, "EXE")) {
        if (!e.hooks.OpenExeArchive || !e.hooks.OpenExeArchive(e, e.paths.modulePath)) {
            AppMessageBox(e,
                          Sjis("ファイルが壊れています。ファイルを確認してください。(InitQEVExe)"),
                          BoxButtons::Ok);
            return false;
        }
        return true;
    }
    if (e.config.Given(7) && e.config.Given(8) && e.hooks.OpenArchive)
        return e.hooks.OpenArchive(e, e.config[7], e.config[8], e.config[18], 0) != 0;
    return true;
}

// InitPre clears the command line, so there is something to run only if it was set later. Any
// answer but Retry gives up, and the exit status does not change.
void RunAtExitCommand(Engine& e) {
    if (e.runAtExit.commandLine.empty())
        return;
    while (!e.host.StartProcess(e.runAtExit.commandLine, e.runAtExit.directory)) {
        MessageBoxRequest r;
        r.owner = 0;
        r.caption = e.config[1];
        r.text =
            e.runAtExit.commandLine + Sjis(" の起動に失敗しました dir:") + e.runAtExit.directory;
        r.buttons = BoxButtons::RetryCancel;
        r.icon = BoxIcon::Warning;
        if (e.host.MessageBox(r) != IdRetry)
            break;
    }
}

} // namespace

// The dot is searched from the start of the file name, so dots in folder names do not count:
// D:\a.b\game.x.exe gives D:\a.b\game.cfg. A name without a dot simply gets the extension added.
std::string ConfigFileName(const std::string& modulePath) {
    std::size_t slash = FindLastBackslash(modulePath);
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = modulePath.find('.', nameStart);
    return modulePath.substr(0, dot) + ".cfg";
}

// Adds up in unsigned 32 bits, where overflow wraps in a defined way: "4294967297" gives 1.
// Reading stops at the first character that is not a digit, so "640x" gives 640.
int DecimalValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Drops the first control byte and everything after it, including the line feed ReadConfigFile
// leaves. The cast matters because Shift-JIS lead bytes are negative where char is signed and
// would pass for control characters.
void CutAtControlChar(std::string& text) {
    auto it = std::find_if(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    text.erase(it, text.end());
}

// Puts the module's base name in place of each star: with the base name run, "*.dat" becomes
// "run.dat". A text without a star is left as it was, whatever its length.
void ExpandStarPath(const Engine& e, std::string& text) {
    std::string out;
    bool replaced = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20)
            break;
        if (c == '*') {
            out += e.paths.baseName;
            replaced = true;
        } else if (IsSjisLead(c) && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];
        } else {
            out += text[i];
        }
    }
    if (!replaced)
        return;
    // The work buffer holds 255 bytes; a longer result is cut there, never
    // inside a double-byte character.
    if (out.size() > kExpandLimit) {
        std::size_t keep = 0;
        // The walk starts at the front because a trail byte can have the value of a lead byte, so
        // a cut position cannot be judged from its own byte. With 254 single bytes followed by a
        // double-byte character, the step would reach 256, and 254 bytes are kept.
        for (std::size_t i = 0; i < out.size();) {
            std::size_t step = IsSjisLead(static_cast<unsigned char>(out[i])) ? 2 : 1;
            if (i + step > kExpandLimit)
                break;
            i += step;
            keep = i;
        }
        out.resize(keep);
    }
    text = out;
}

int InitPre(Engine& e) {
    e.runAtExit.commandLine.clear();
    e.paths.modulePath = e.host.ModulePath();
    if (e.paths.modulePath.empty()) {
        MessageBoxRequest r;
        r.text = Sjis("GetModuleFilenameが実行できません");
        r.buttons = BoxButtons::RetryCancel;
        r.icon = BoxIcon::Warning;
        while (e.paths.modulePath.empty()) {
            if (e.host.MessageBox(r) != IdRetry)
                return 0;
            e.paths.modulePath = e.host.ModulePath();
        }
    }
    // Must come before the expansion loop below, which inserts the base name found here.
    SplitModulePath(e);

    e.paths.configFile = ConfigFileName(e.paths.modulePath);
    e.paths.configRead =
        e.host.Files().Exists(e.paths.configFile) && ReadConfigFile(e, e.paths.configFile);
    // The string table steps in when the file is missing or cannot be opened, not when some of its
    // lines are missing.
    if (!e.paths.configRead && !LoadStringTable(e))
        return 0;

    for (int n = 1; n <= kConfigEntries; ++n)
        CutAtControlChar(e.config[n]);
    // The class name is taken from entry 1 right after its stars are replaced, so the window class
    // and the caption are the same text.
    for (int n = 1; n <= kConfigEntries; ++n) {
        ExpandStarPath(e, e.config[n]);
        if (n == 1)
            e.app.mainClassName = e.config[1];
    }
    // Slot 0 names the text that InitNext loads at level 0.
    if (e.textSlots[0].empty())
        e.textSlots[0] = e.config[6];

    bool swapped = e.host.MouseButtonsSwapped();
    e.app.primaryButtonKey = swapped ? vk::RButton : vk::LButton;
    e.app.secondaryButtonKey = swapped ? vk::LButton : vk::RButton;
    e.app.buttonsSwapped = swapped ? 1 : 0;

    // Any result but Created ends this copy with -1, which WinMain turns into a silent end with
    // status 0. The lock stays in e.app.mutex until AppTerm resets it.
    if (e.config.Given(19)) {
        if (e.host.AcquireNamedLock(e.config[19], e.app.mutex) != LockResult::Created)
            return -1;
    }

    e.defaultFont = FontDesc{-16, 128, 0x30, Sjis("ＭＳ ゴシック")};
    e.app.defaultFontCreated = 1;

    for (Surface& s : e.surfaces)
        s = Surface{};
    // The size is set after the loop above, which would otherwise wipe it. An entry without digits
    // gives 0.
    e.surfaces[0].width = DecimalValue(e.config[2]);
    e.surfaces[0].height = DecimalValue(e.config[3]);
    e.surfaces[0].type = 1;

    ResetVmState(e);
    // The string bases lie 64 apart: entry 0 starts at 7000, entry 3 at 7192.
    for (int n = 0; n < kStrVarEntries; ++n)
        e.strVarTable[static_cast<std::size_t>(n)] = 7000 + 64 * n;

    ResetEngine(e);
    ClearMenuTable(e);
    // An unset hook is skipped here, so a program without that subsystem still starts.
    if (e.hooks.DetectMmx)
        e.hooks.DetectMmx(e);
    if (e.hooks.SetChoiceSurfaceBits)
        e.hooks.SetChoiceSurfaceBits(e, 8);
    if (e.hooks.GaugeInit)
        e.hooks.GaugeInit(e);
    return 1;
}

// Runs with the main window created and shown. A return of 0 leaves the clean-up to WinMain, which
// calls AppTerm and then destroys the window.
int InitNext(Engine& e) {
    e.menuTable[0] = LoadWindowMenu(e);
    DrawMenuBar(e);

    // ScriptVars: 2000 + N saved + M working variables.
    std::int64_t count =
        2000 + static_cast<std::int64_t>(DecimalValue(e.config[4])) + DecimalValue(e.config[5]);
    while (true) {
        try {
            // The sum is formed in 64 bits so that two large entries cannot overflow it. A count
            // below 0 or above 2^28 is thrown as bad_alloc to share the retry box with a real
            // allocation failure. Entries of 500 and 100 give 2600 variables, all zero.
            if (count < 0 || count > (std::int64_t{1} << 28))
                throw std::bad_alloc();
            e.scriptVars.assign(static_cast<std::size_t>(count), 0);
            break;
        } catch (const std::bad_alloc&) {
            if (AppMessageBox(e, Sjis("メモリーが確保できません"), BoxButtons::RetryCancel) !=
                IdRetry)
                return 0;
        }
    }
    PresetSystemVars(e);

    // Starts at 1 because slot 0 still names the text loaded further down.
    for (int n = 1; n < kTextSlots; ++n)
        e.textSlots[static_cast<std::size_t>(n)].clear();
    for (TextLevel& level : e.levels)
        level = TextLevel{};

    // A value that exists but cannot be read ends start-up; an absent one leaves the folder empty.
    if (!ReadFolderFromRegistry(e, 9, e.paths.installDir))
        return 0;
    // The removal program deletes inside that folder: a damaged or hostile
    // value must never aim it at anything but the installation it runs from.
    if (e.profile.kind == ProgramKind::Peltan && !e.paths.installDir.empty() &&
        !InstallFolderHoldsProgram(e, e.paths.installDir)) {
        AppMessageBox(e, e.paths.installDir + Sjis(" はインストール先ではありません"),
                      BoxButtons::Ok);
        return 0;
    }
    // The result is ignored on purpose of flow: an unreadable value leaves cdromDir empty and
    // start-up goes on.
    ReadFolderFromRegistry(e, 15, e.paths.cdromDir);

    if (!OpenArchiveAtStartup(e))
        return 0;

    // The flag is 0 on Windows 95 (4.0) and on the NT line before Windows 2000 (5.0), and 1 from
    // Windows 98 (4.10) and Windows 2000 onwards.
    e.app.osFlag =
        (e.host.IsWin9x() && e.host.OsVersionMajor() == 4 && e.host.OsVersionMinor() < 10) ||
                (!e.host.IsWin9x() && e.host.OsVersionMajor() < 5)
            ? 0
            : 1;

    // Execution begins at offset 0 of slot 0's text on level 0; a text that cannot be loaded ends
    // start-up.
    e.textLevel = 0;
    if (!LoadLevelText(e, e.textSlots[0]))
        return 0;
    e.scriptIP = 0;
    ResetScriptState(e);

    if (e.hooks.InitPalette)
        e.hooks.InitPalette(e);
    if (e.hooks.CreateKanjiWindow) {
        while (
            !e.hooks.CreateKanjiWindow(e, DecimalValue(e.config[10]), DecimalValue(e.config[11]))) {
            if (!AskRetry(e, Sjis("CreateKanjiWindowに失敗しました")))
                return 0;
        }
    }
    if (e.hooks.CreateDIB && !e.hooks.CreateDIB(e, 0, 8))
        return 0;
    if (e.hooks.UpdateMenuHeight)
        e.hooks.UpdateMenuHeight(e);

    // The id is non-zero for version 4.0 of the 9x line and 3.0 of the other line; other versions
    // get 0.
    bool wheelVersion =
        (e.host.IsWin9x() && e.host.OsVersionMajor() == 4 && e.host.OsVersionMinor() == 0) ||
        (!e.host.IsWin9x() && e.host.OsVersionMajor() == 3 && e.host.OsVersionMinor() == 0);
    e.app.wheelMessageId = wheelVersion ? 0xC000 : 0;

    // The program's handlers are written on top of the reset table, so this order has to stay.
    ResetOpcodeTable(e);
    if (e.hooks.FillOpcodeTable)
        e.hooks.FillOpcodeTable(e);
    // These are pointers into e.surfaces, so a copied Engine would still point at the surfaces of
    // the first one.
    for (int n = 0; n < kSurfaceCount; ++n)
        e.surfacePtrTable[static_cast<std::size_t>(n)] = &e.surfaces[static_cast<std::size_t>(n)];
    for (TextBuffer& lib : e.libTable)
        lib.reset();

    if (e.hooks.AllocChoiceSurfaces &&
        !e.hooks.AllocChoiceSurfaces(e, DecimalValue(e.config[13]), DecimalValue(e.config[14])))
        return 0;
    // Comes last so that the ticks begin with texts, opcode table and surfaces in place; its 1 or
    // 0 is also the result of InitNext.
    return StartEngineTimer(e);
}

// Drops the pending gosub returns by emptying the stack depth. Of the three event hooks, those in
// mode 1 go to 0 and other modes stay as they are.
void ResetScriptState(Engine& e) {
    e.socDepth = 0;
    for (int kind : {MenuEvent, TimerEvent, KeyEvent}) {
        if (e.eventHooks[static_cast<std::size_t>(kind)].mode == 1)
            e.eventHooks[static_cast<std::size_t>(kind)].mode = 0;
    }
    ResetVmState(e);
}

// InitPre calls this before there is a window, so a step added here cannot count on
// e.app.mainWindow.
void ResetEngine(Engine& e) {
    InitFrameMetrics(e);
    UpdateMenuHeight(e);
    ResetScriptState(e);
    if (e.hooks.ResetEngineParts)
        e.hooks.ResetEngineParts(e);
    WheelMapTerm(e);
    FreeStateSnapshot(e);
    e.waitKeyTable.fill(0);
    e.skipFlag = 0;
    e.waitResult = 0;
    e.lastChoiceKey = 0;
    e.runWithoutYield = 0;
    e.waitAnime.kind = -1;
    e.keyEventMask.fill(0);
    // A cursor a script hid is shown again.
    if (e.cursorShown == 0) {
        // Windows keeps a display count for ShowCursor: a call with the cursor already visible
        // would raise it, and one later hide would no longer be enough. Hence the test of
        // cursorShown.
        e.host.ShowCursor(true);
        e.cursorShown = 1;
    }
    e.app.engineReady = 1;
    e.noYieldCount = 0;
}

// A second call while the timer runs returns 1 without setting another.
int StartEngineTimer(Engine& e) {
    if (e.app.engineTimerRunning)
        return 1;
    while (!e.host.SetTimer(e.app.mainWindow, kEngineTimerId, kEngineTimerMs)) {
        if (AppMessageBox(e, Sjis("タイマーが使用できません"), BoxButtons::RetryCancel) != IdRetry)
            return 0;
    }
    e.app.engineTimerRunning = 1;
    return 1;
}

void StopEngineTimer(Engine& e) {
    if (!e.app.engineTimerRunning)
        return;
    e.host.KillTimer(e.app.mainWindow, kEngineTimerId);
    e.app.engineTimerRunning = 0;
}

// Forgets the menu ids without destroying the menus; for live menus use DestroyMenus.
void ClearMenuTable(Engine& e) {
    e.menuTable.fill(0);
}

// Entry 0, the window's own menu from InitNext, goes last. Zeroing each entry keeps a second call
// from destroying a menu twice.
void DestroyMenus(Engine& e) {
    for (std::size_t n = 1; n < e.menuTable.size(); ++n) {
        if (e.menuTable[n] != 0)
            DestroyMenu(e, e.menuTable[n]);
        e.menuTable[n] = 0;
    }
    if (e.menuTable[0] != 0)
        DestroyMenu(e, e.menuTable[0]);
    e.menuTable[0] = 0;
}

// Also runs after a partial start, so unset hooks and zero menu ids are skipped and a timer that
// was not started is left alone.
void AppTerm(Engine& e) {
    if (e.app.teardownDone)
        return;
    e.app.teardownDone = 1;
    if (e.hooks.VolumeTerm)
        e.hooks.VolumeTerm(e);
    DestroyMenus(e);
    RestoreDisplayModeAtExit(e, e.app.mainWindow);
    if (e.hooks.StopWaveSound)
        e.hooks.StopWaveSound(e);
    if (e.hooks.CloseArchive)
        e.hooks.CloseArchive(e);
    // Stopped ahead of the texts and surfaces, which the steps below release.
    StopEngineTimer(e);
    e.app.mutex.reset();
    for (TextLevel& level : e.levels) {
        // A level with keep set, as CmdLibCall does, runs a text owned by its library entry, which
        // the next loop frees.
        if (level.keep == 0)
            FreeAndNull(level.text);
    }
    for (TextBuffer& lib : e.libTable)
        FreeAndNull(lib);
    // Follows both loops so that the current text is brought up to date after the buffers are
    // gone.
    SyncCurrentText(e);
    for (Surface& s : e.surfaces)
        s.dib = Dib{};
    e.palette.enginePalette.reset();
    if (e.hooks.FreeImagePlugins)
        e.hooks.FreeImagePlugins(e);
    FreeStateSnapshot(e);
    if (e.hooks.FreeSubsystems)
        e.hooks.FreeSubsystems(e);
    e.scriptVars = {};
    FreeTextLines(e);
    WheelMapTerm(e);
    CloseDebugWindows(e);
    e.app.defaultFontCreated = 0;
    FindFilesClose(e);
}

// The process exit status: 0 for a normal end (a second copy that ends
// silently included), 1 when start-up failed or a failure ended the program,
// so that whoever started it can tell.
int WinMain(Engine& e) {
    // With slot 0 empty, InitPre takes entry 6 as the start text.
    e.textSlots[0].clear();
    int pre = InitPre(e);
    if (pre != 1) {
        if (pre == 0)
            ShowStartupFailure(e, "初期化に失敗しました(InitPre)", false);
        AppTerm(e);
        e.app.startupFailed = pre == 0 ? 1 : 0;
        return pre == 0 ? kExitFailure : kExitNormal;
    }
    PlaceMainWindowAtStart(e);
    if (!CreateMainWindow(e)) {
        e.app.startupFailed = 1;
        return kExitFailure;
    }
    e.host.ShowWindow(e.app.mainWindow, true);
    if (!InitNext(e)) {
        ShowStartupFailure(e, "初期化に失敗しました(InitNext)", true);
        // Runs while the window still exists, because stopping the timer and restoring the display
        // mode both use its id.
        AppTerm(e);
        if (e.app.mainWindow) {
            e.host.DestroyWindow(e.app.mainWindow);
            e.app.mainWindow = 0;
        }
        e.app.startupFailed = 1;
        return kExitFailure;
    }

    Message msg;
    int exitCode = kExitNormal;
    while (e.host.GetMessage(msg, exitCode))
        DispatchMessage(e, msg);

    RunAtExitCommand(e);
    // endedByError, set by QuitEngineAfterError, takes precedence over the code from the message
    // loop.
    return e.app.endedByError ? kExitFailure : exitCode;
}

} // namespace korva
