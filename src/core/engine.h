// The one object that holds all engine state. Each member is a record of the
// system, with the system's fixed sizes; handlers are int(Engine&).
#pragma once

#include "commands/command_records.h"
#include "commands/copy_meter_state.h"
#include "core/debug_log.h"
#include "core/dialog_params.h"
#include "core/display_records.h"
#include "core/state_snapshot.h"
#include "core/subsystem_hooks.h"
#include "core/window_input.h"
#include "files/file_state.h"
#include "files/text_line_table.h"
#include "graphics/animation.h"
#include "graphics/blend_tables.h"
#include "graphics/chips.h"
#include "graphics/effect_records.h"
#include "graphics/fill_copy_state.h"
#include "graphics/image_records.h"
#include "graphics/lines.h"
#include "graphics/palette.h"
#include "graphics/sprites.h"
#include "graphics/surface.h"
#include "graphics/zoom.h"
#include "media/cd_audio.h"
#include "media/mci_devices.h"
#include "media/media_records.h"
#include "media/midi_player.h"
#include "media/video_player.h"
#include "media/volume_records.h"
#include "platform/host.h"
#include "text/buttons.h"
#include "text/choice_records.h"
#include "text/gauge_records.h"
#include "text/text_records.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korva {

struct Engine;
struct ProgramProfile;

using Handler = int (*)(Engine&);
using TextBuffer = std::optional<std::vector<std::uint8_t>>; // a heap buffer slot; nullopt = null

constexpr int kConfigEntries = 19;
constexpr std::size_t kNameBufferSize = 260; // Windows MAX_PATH buffers
constexpr int kOpcodeSlots = 4096;
constexpr int kVmStackSize = 16;
constexpr int kSocStackSize = 8192;
constexpr int kTextLevels = 256;
constexpr int kTextSlots = 32;
constexpr int kMenuSlots = 256;
constexpr int kLibSlots = 1024;
constexpr int kStrVarEntries = 1024;
constexpr std::uint32_t kEngineTimerId = 100;
constexpr std::uint32_t kEngineTimerMs = 55;
constexpr DisplayMode kDesktopMode{1024, 768, 16}; // the emulated desktop at start

// The nineteen start-up settings, numbered 1 to 19 as the string table numbers them.
struct StartupConfig {
    std::array<std::string, kConfigEntries + 1> entry; // [0] unused
    const std::string& operator[](int n) const { return entry[static_cast<std::size_t>(n)]; }
    std::string& operator[](int n) { return entry[static_cast<std::size_t>(n)]; }
    bool Given(int n) const { return !entry[static_cast<std::size_t>(n)].empty(); }
};

struct AppPaths {
    std::string modulePath; // Windows path of the program file
    std::string exeDir;     // ends in a backslash
    std::string baseName;
    std::string installDir;  // empty or ends in a backslash
    std::string cdromDir;    // empty or ends in a backslash; the CD-ROM prompt edits it
    std::string configFile;  // the configuration file start-up looked for
    bool configRead = false; // false: the string table's defaults were used
};

struct AppState {
    WindowId mainWindow = 0;
    WindowId sliceWindow = 0; // owner of boxes and dialogs opened by commands
    int activeFlag = 1;
    int closingFlag = 0;
    int engineReady = 0;
    int osFlag = 0;
    int fullScreen = 0;
    int menuRevealed = 0;
    int keptMenuMode = 0; // of the last display-mode change: 2 = menu above the screen
    int zOrderGate = -1;
    int primaryButtonKey = vk::LButton;
    int secondaryButtonKey = vk::RButton;
    int buttonsSwapped = 0;
    int nativeDragFlag = 0;
    int dragToleranceX = 3, dragToleranceY = 3;
    std::unique_ptr<NamedLock> mutex;
    int engineTimerRunning = 0;
    int defaultFontCreated = 0;
    std::uint32_t wheelMessageId = 0;
    int imeGuard = 0;
    std::string mainClassName;
    int teardownDone = 0;   // AppTerm ran
    int destroyPending = 0; // the main window was destroyed; its destroy handling runs next
    int endedByError = 0;   // a script error or a failed command ended the program
    int startupFailed = 0;  // InitPre or InitNext failed, or the main window was not made
};

// The font made at start-up for the text engine.
struct FontDesc {
    int height = 0;
    int charSet = 0;
    int pitchAndFamily = 0;
    std::string face; // Shift-JIS
};

struct RunAtExit {
    std::string commandLine; // a 288-byte buffer with its NUL
    std::string directory;
};

struct VmState {
    int mode = 0;
    std::array<int, kVmStackSize> stack{};
    int depth = 0;
};

struct CurInstr {
    std::uint16_t opcode = 0;
    std::uint16_t length = 0;
};

// One text level: the main script, a called file, an event file or a library.
// A library's text is owned by its LibTable entry; the level then points at it.
struct TextLevel {
    TextBuffer text;
    int keep = 0;
    int libIndex = -1; // >= 0: the level runs LibTable[libIndex]
    // A label-mode event whose label lies in another text than the one
    // running gets a level of its own: aliasOf >= 0 runs that level's text;
    // eventDepth is the SocStack depth just after the event's return offset.
    int aliasOf = -1;
    int eventDepth = -1;
};

// The four script events: menu, exit, timer, key.
enum EventKind { MenuEvent = 0, ExitEvent = 1, TimerEvent = 2, KeyEvent = 3 };
struct EventHook {
    int mode = 0;             // 0 off, 1 label, 2 file
    std::uint32_t target = 0; // label offset in label mode
    // The text the label lies in (set by SetLabelEventHook): a level's own
    // text, or LibTable[ownerLib] when ownerLib >= 0.
    int ownerLevel = 0;
    int ownerLib = -1;
};

// The engine's own debug log: once-only reports of out-of-range data and
// notes such as a write the host refused. The first kKeptLines stay here;
// every line also goes to the host.
struct DebugLog {
    static constexpr std::size_t kKeptLines = 4096;
    std::vector<std::string> lines; // Shift-JIS
    std::array<bool, 64> reported{};
};

struct Engine {
    Engine(Host& host, const ProgramProfile& profile);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    Host& host;
    const ProgramProfile& profile;
    SubsystemHooks hooks;

    // Shell
    StartupConfig config;
    AppPaths paths;
    AppState app;
    FontDesc defaultFont;
    RunAtExit runAtExit;
    std::array<std::string, kTextSlots> textSlots;
    std::array<std::uintptr_t, kMenuSlots> menuTable{};
    SurfaceTable surfaces;
    std::array<Surface*, kSurfaceCount> surfacePtrTable{};
    SurfaceWindowOffsets surfaceWindowOffsets{};
    std::uint32_t nextDibHandle = 1; // handles of DIB sections, never 0
    ZoomState zoom;
    PaletteState palette;
    FillCopyState fillCopy; // timed fills and copies, copy patterns, MmxAvailable
    ImageLoadState images;  // the image placements, the packed-to-24-bit palette, Pt1ChannelMask
    GlyphState glyphs;      // the work bitmap, user glyphs, blend weights
    TextState text;         // fonts, writing direction, the message being typed
    ButtonTable buttons;
    ChoiceState choices;  // the choice table, key bindings, the menu shown, icon data
    BlendTables blend;    // FadeTable and ProductTable
    EffectTables effects; // the transition screen, WaveTable and RuleFadeTable
    GaugeState gauge;
    ChipPool chips;
    SpriteMemory sprites;
    LinePointList linePoints{};
    AnimeTable anime;
    WaitAnime waitAnime; // the click-wait animation
    int menuHeight = 19; // the main window's menu bar, as last measured
    FrameMetrics frameMetrics;
    DisplayState display{kDesktopMode, kDesktopMode, {}, false};
    WheelMap wheelMap;
    MenuStore menus;
    DebugWindows debugWindows;
    int cursorShown = 1; // the cursor as the script's show and hide commands left it

    // Interpreter
    std::vector<std::int32_t> scriptVars;
    StateSnapshot stateSnapshot;
    std::array<std::int32_t, kStrVarEntries> strVarTable{};
    std::uint32_t randSeed = 1;
    VmState vm;
    CurInstr curInstr;
    std::uint32_t scriptIP = 0;   // offset into the current level's text
    std::uint32_t instrStart = 0; // where the current instruction began
    int operandFault = 0;         // an operand read ran past the text
    int textLevel = 0;            // current text level
    std::array<TextLevel, kTextLevels> levels;
    std::array<TextBuffer, kLibSlots> libTable;
    // The text the current level runs, resolved through its library or alias
    // by SyncCurrentText whenever the level, its text, a library's text or an
    // alias changes, so the operand readers need not resolve it per byte.
    // Never null: `noText` stands for a level without a text.
    std::vector<std::uint8_t> noText;
    std::vector<std::uint8_t>* runningText = &noText;
    std::string libName; // the library file name _lib_load expanded last
    std::array<std::int32_t, kSocStackSize> socStack{};
    int socDepth = 0;
    std::array<Handler, kOpcodeSlots> opcodeTable{};
    CommandLibTables commandLibs; // sub-command handlers of the command libraries
    int noYieldCount = 0;
    int runWithoutYield = 0;
    std::uint32_t sliceDeadline = 0;
    std::uint32_t releaseHistory = 0;
    std::uint32_t pauseDeadline = 0;
    std::uint32_t waitUntilTime = 0;
    int waitResult = 0;
    int skipFlag = 0;
    int pageFullFlag = 0;
    int textSurface = 0;
    int resultVarRequestFatal = 1; // no result variable was given
    int resultVarRequest = 0;      // its ScriptVars index
    CommandBuffers commandBuffers; // the texts the commands expanded last
    std::array<EventHook, 4> eventHooks;
    int timerEventCountdown = 2;
    int timerEventInterval = 1;
    std::array<std::uint8_t, 256> keyEventMask{};
    std::array<std::uint8_t, 256> waitKeyTable{};
    int lastChoiceKey = 0;
    // Button owners, drags, held events; the values the events leave.
    WindowInputState input;
    EventValues eventValues;
    DialogState dialogs; // the input dialog's parameters, the window menu's about box

    // Files
    CurrentFile currentFile;
    std::uint32_t loadedSize = 0;
    FindFilesState findFiles;
    ArchiveState archive;
    TextLineTable textLines;
    CopyMeterState copyMeter;
    std::string progmanGroup; // the group the Program Manager's item commands act on

    // Sound
    WaveSlotTable waveSlots;
    MciDevices mciDevices;
    CdState cdState;
    CdToc cdToc;
    CddaDriveDlgResult cddaDriveDlgResult;
    MidiState midiState;
    VideoState videoState;
    VolumeState volume;

    DebugLog debugLog;
    DebWinLog debWin; // the debug-print commands' log
};

// The current level's text, or an empty text when it has none.
inline const std::vector<std::uint8_t>& CurrentText(const Engine& e) {
    return *e.runningText;
}
// Resolves the current level's text again; every change of TextLevel, of a
// level's text, library number or alias, or of a library's text calls it.
void SyncCurrentText(Engine& e);
// The text the current level runs, resolved afresh (what SyncCurrentText stores).
std::vector<std::uint8_t>* ResolveCurrentText(Engine& e);

// Writes a line to the debug log. Lines are Shift-JIS like every engine
// text (a file name goes in as it is); the host converts them once.
void ReportLine(Engine& e, const std::string& line);
// True the first time `kind` occurs, which it marks as reported.
bool FirstReport(Engine& e, int kind);
// Writes a line to the debug log the first time `kind` occurs.
void ReportOnce(Engine& e, int kind, const std::string& line);
// The same with the line made only then: for faults a script can repeat in a
// loop, so that a repeat costs the test and nothing more.
template <std::invocable MakeLine> void ReportOnce(Engine& e, int kind, MakeLine&& makeLine) {
    if (FirstReport(e, kind))
        ReportLine(e, makeLine());
}

} // namespace korva
