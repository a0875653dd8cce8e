// Registry values and win.ini, programs, documents, shortcuts and Program
// Manager groups, the archive, drives and the clock.
#include "commands/command_conventions.h"
#include "commands/desktop_integration.h"
#include "commands/file_commands.h"
#include "commands/system_command_support.h"
#include "commands/win_ini.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"
#include "files/archive.h"
#include "files/file_time.h"
#include "files/registry_path.h"
#include "platform/file_namespace.h"
#include "platform/registry_store.h"

#include <algorithm>

namespace korva {

namespace {

// Shared buffers: registry paths and first texts in 0, second texts in 1.
constexpr int kFirstText = 0;
constexpr int kSecondText = 1;
constexpr int kThirdText = 2;

// The system call's action that sets the desktop wallpaper, and its flag
// that writes the setting into win.ini.
constexpr std::int32_t kSpiSetDeskWallpaper = 20;
constexpr std::int32_t kSpifUpdateIniFile = 1;

// --- Registry and win.ini -------------------------------------------------------

int CmdRegWrite(Engine& e) {
    // Operands start four bytes past the start of the instruction, so the opcode handlers in this
    // namespace step over that head before their first read. The library handlers, such as
    // CmdShowCursor's neighbours, start directly at their operands.
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t n = EvalInt(e);
    std::string path = ReadText(e, kFirstText);
    // The count n is in 32-bit values. The product is made in 64 bits because a count such as
    // 0x40000000 would wrap to 0 in 32 bits, and a count of zero or less asks for 0 bytes. The
    // write then uses the size of the span that came back, not n * 4.
    std::span<std::uint8_t> bytes = VarBytes(e, var, n > 0 ? std::int64_t{n} * 4 : 0);
    // A failed registry call goes straight to the service box with no second try, unlike the
    // win.ini writes, which run inside RetryOrQuit.
    if (!RegSetBinary(e, path, bytes.data(), static_cast<std::uint32_t>(bytes.size())))
        return QuitAfterServiceBox(e);
    return 0;
}

// The operand order is the reverse of CmdRegWrite: path first, then the variable. The second
// operand is a variable reference, not an expression, and the value stored is what that variable
// holds now.
int CmdRegWriteDword(Engine& e) {
    e.scriptIP += 4;
    std::string path = ReadText(e, kFirstText);
    std::int32_t var = EvalVarRef(e);
    if (!RegSetDword(e, path, static_cast<std::uint32_t>(GetVar(e, var))))
        return QuitAfterServiceBox(e);
    return 0;
}

int CmdRegWriteString(Engine& e) {
    e.scriptIP += 4;
    std::string path = ReadText(e, kFirstText);
    std::string text = ReadText(e, kSecondText);
    if (!RegSetString(e, path, text))
        return QuitAfterServiceBox(e);
    return 0;
}

int CmdRegRead(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::string path = ReadText(e, kFirstText);
    std::span<std::uint8_t> dest = VarBytes(e, var);
    std::string data;
    if (!RegGetValue(e, path, data, dest.size()))
        return QuitAfterServiceBox(e);
    // This copy has no bound of its own. It depends on data being no longer than dest, which is
    // why dest.size() is handed to RegGetValue above.
    std::copy(data.begin(), data.end(), dest.begin());
    // A text value lands with its NUL, as the stored data holds it.
    RegPath split = SplitRegPath(path);
    // RegGetValue delivers bytes without their type, so the value is queried again just to learn
    // whether it is text. The NUL is added only when there is room: 5 bytes read into a span of 8
    // set byte 5 to zero, while 8 bytes into a span of 8 get none. Other types leave the bytes
    // after the data untouched.
    auto value = e.host.Registry().QueryValue(split.root, split.keyPath, split.valueName);
    if (value && (value->type == kRegSz || value->type == kRegExpandSz) &&
        data.size() < dest.size())
        dest[data.size()] = 0;
    return 0;
}

int CmdRegExists(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::string path = ReadText(e, kFirstText);
    // A path that is not there is an ordinary answer here, so this handler has no failure branch
    // and no service box.
    SetVar(e, var, RegPathExists(e, path));
    return 0;
}

int CmdRegDelete(Engine& e) {
    e.scriptIP += 4;
    std::string path = ReadText(e, kFirstText);
    if (!RegDeleteEntry(e, path))
        return QuitAfterServiceBox(e);
    return 0;
}

int CmdWriteProfileString(Engine& e) {
    e.scriptIP += 4;
    std::string section = ReadText(e, kFirstText);
    std::string key = ReadText(e, kSecondText);
    std::string value = ReadText(e, kThirdText);
    // The three texts are read once, before the loop. A retry writes the same strings again and
    // does not move scriptIP.
    return RetryOrQuit(
        e, [&] { return WriteProfileString(e, section, key, value); },
        Sjis("win.ini file への書き込みが出来ません"));
}

// The user's desktop is never changed: a wallpaper asked to be kept in
// win.ini goes there, every other setting is taken without effect.
int CmdSystemParametersInfo(Engine& e) {
    e.scriptIP += 4;
    std::int32_t action = EvalInt(e);
    // The value is dropped, but it has to be evaluated so that scriptIP moves on to the text
    // operand.
    EvalInt(e); // uparam
    std::string text = ReadText(e, kFirstText);
    std::int32_t winIni = EvalInt(e);
    return RetryOrQuit(
        e,
        [&] {
            // The flag is tested as a bit: action 20 with winIni 1 or 3 writes, with 0 or 2 it
            // does not. Cases that write nothing report success, so they bring up no retry box.
            if (action == kSpiSetDeskWallpaper && (winIni & kSpifUpdateIniFile))
                return WriteProfileString(e, Sjis("Desktop"), Sjis("Wallpaper"), text);
            return true;
        },
        Sjis("win.ini file への書き込みが出来ません"));
}

// --- Programs, documents and the shell ---------------------------------------

int CmdCreateProcess(Engine& e) {
    e.scriptIP += 4;
    // Remembers where the operands begin, so that read can rewind and evaluate both again for each
    // further try. A retry therefore sees the current values of whatever the operands refer to.
    std::uint32_t at = e.scriptIP;
    auto read = [&](std::string& commandLine, std::string& dir) {
        e.scriptIP = at;
        std::string raw = GetStrOperand(e);
        commandLine = ExpandIntoNameBuffer(e, NameBuffer::CreateProcess1, raw);
        raw = GetStrOperand(e);
        dir = ExpandIntoNameBuffer(e, NameBuffer::CreateProcess2, raw);
    };
    std::string commandLine, dir;
    read(commandLine, dir);
    std::uint32_t end = e.scriptIP;
    // The message needs the texts before the loop starts, hence the early read. It is built once,
    // so later tries keep showing the command line and directory of the first read.
    std::string message = NamedMessage(commandLine, " の起動に失敗しました dir:") + dir;
    bool first = true;
    bool ok = RetryCancelLoop(
        e,
        [&] {
            // The first try uses the texts already read above; only the later ones read them
            // again.
            if (!first)
                read(commandLine, dir);
            first = false;
            return e.host.StartProcess(commandLine, dir);
        },
        message);
    // Each retry moves scriptIP, so it is put back to the end found by the first read, whether the
    // loop succeeded or not.
    e.scriptIP = end;
    return ok ? 0 : -1;
}

int CmdShellExecute(Engine& e) {
    e.scriptIP += 4;
    std::string verb = ReadText(e, kFirstText);
    std::string file = ReadText(e, kSecondText);
    EvalInt(e); // the show command: the opener shows the document its own way
    // The result is not examined: the script goes on with 0 whether or not the document opened.
    e.host.OpenDocument(verb, file);
    return 0;
}

int CmdMakeShortCut(Engine& e) {
    e.scriptIP += 4;
    std::string target = ReadText(e, kFirstText);
    std::string link = ReadText(e, kSecondText);
    return RetryOrQuit(
        e, [&] { return MakeShortcut(e, target, link) != 0; },
        Sjis("short cut の作成に失敗しました"));
}

int CmdProgramManager(Engine& e) {
    e.scriptIP += 4;
    std::string raw = GetStrOperand(e);
    std::string command = ExpandIntoNameBuffer(e, NameBuffer::ProgramManager, raw);
    return RetryOrQuit(
        e,
        [&] {
            // The box mode covers just the call to ProgmanExecute. It is popped before the result
            // is returned, so every try leaves the mode stack as it found it and a retry does not
            // pile up states.
            PushVmState(e, kModeBox);
            int r = ProgmanExecute(e, command);
            PopVmState(e);
            return r != 0;
        },
        Sjis("Program Manager の起動に失敗しました"));
}

// --- The archive, drives and the clock ----------------------------------------

int CmdOpenArchive(Engine& e) {
    std::uint32_t end = InstrEnd(e);
    e.scriptIP += 4;
    std::string dat = ReadText(e, kFirstText);
    std::string lst = ReadText(e, kSecondText);
    // The tag is optional. It is read only if operands remain before the end of the instruction;
    // otherwise reading would run into the next instruction.
    std::string tag = e.scriptIP < end ? ReadText(e, kThirdText) : std::string();
    if (!OpenArchive(e, dat, lst, tag, 1))
        return QuitAfterServiceBox(e);
    return 0;
}

int CmdCloseArchive(Engine& e) {
    e.scriptIP += 4;
    CloseArchive(e);
    return 0;
}

// The drive letter a root names ("C:\", "c:"); the current drive for a root
// without one.
char DriveOf(Engine& e, const std::string& root) {
    // The test is for a colon at index 1, so "d:\save" gives 'd' with its case kept, while a bare
    // "D" or "\save" falls through to the current drive.
    if (root.size() >= 2 && root[1] == ':')
        return root[0];
    return e.host.Files().CurrentDirectory()[0];
}

int CmdGetDiskFreeSpace(Engine& e) {
    e.scriptIP += 4;
    std::string root = ReadText(e, kFirstText);
    // Declarators in one declaration are initialised from left to right, so the references are
    // read in script order. Moving these reads into the arguments of one call would lose that
    // guarantee.
    std::int32_t spc = EvalVarRef(e), bps = EvalVarRef(e);
    std::int32_t freeClusters = EvalVarRef(e), totalClusters = EvalVarRef(e);
    std::optional<DiskSpace> space;
    int r = RetryOrQuit(
        e,
        [&] {
            // The query is made on a root rebuilt from the letter alone: "D:\save" becomes "D:\".
            // Any folder in the operand is dropped.
            space = e.host.Files().FreeSpace(std::string(1, DriveOf(e, root)) + ":\\");
            return space.has_value();
        },
        Sjis("GetDiskFreeSpaceに失敗しました"));
    // On this path the four script variables keep their old values. The code below reads through
    // space, which holds a value only after a successful try.
    if (r != 0)
        return r;
    // Clusters of 8 sectors of 512 bytes; like the system of the scripts, at
    // most 2 GB is reported, so their 32-bit products never overflow.
    constexpr std::uint64_t kCluster = 4096;
    // This comes to 524287 clusters. Times 8 times 512 that is 2147479552, which still fits a
    // signed 32-bit integer; one cluster more would give 2147483648, which does not.
    constexpr std::uint64_t kMaxClusters = 0x7FFFFFFF / kCluster;
    SetVar(e, spc, 8);
    SetVar(e, bps, 512);
    // The division rounds down, so 5000 free bytes count as 1 cluster. 10 GB would be 2621440
    // clusters and is reported as 524287.
    SetVar(e, freeClusters,
           static_cast<std::int32_t>(std::min(space->freeBytes / kCluster, kMaxClusters)));
    SetVar(e, totalClusters,
           static_cast<std::int32_t>(std::min(space->totalBytes / kCluster, kMaxClusters)));
    return 0;
}

int CmdGetDriveType(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::string root = ReadText(e, kFirstText);
    SetVar(e, var, static_cast<std::int32_t>(e.host.Files().DriveType(DriveOf(e, root))));
    return 0;
}

int CmdGetLogicalDrives(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::uint32_t mask = 0;
    int r = RetryOrQuit(
        e,
        [&] {
            // A mask of 0 is taken as failure and leads to the retry box; the variable is written
            // only after a usable mask came back.
            mask = e.host.Files().DriveMask();
            return mask != 0;
        },
        Sjis("GetLogicalDrivesに失敗しました"));
    if (r == 0)
        SetVar(e, var, static_cast<std::int32_t>(mask));
    return r;
}

int CmdGetLocalTime(Engine& e) {
    e.scriptIP += 4;
    std::array<std::int32_t, 8> vars = ReadVarRefs8(e);
    // The calendar time as a file time, in the host's local time zone.
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
    // File times count 100-nanosecond ticks from 1601, ten million to the second. A calendar time
    // of 0 becomes 116444736000000000 ticks; a time before 1601 would go negative and is held at 0
    // below, because the conversion to FileTime is not meant for negative counts.
    auto ticks = (e.host.CalendarTime() + kSecondsFrom1601To1970) * 10000000;
    SystemTime t = FileTimeToLocalSystemTime(static_cast<FileTime>(ticks < 0 ? 0 : ticks));
    StoreTimeParts(e, vars, t);
    return 0;
}

} // namespace

// The table index is the opcode itself, so the order of these lines does not matter but the
// numbers do: changing one makes scripts that use it run a different handler.
void FillSystemCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x032] = &CmdGetLocalTime;
    t[0x035] = &CmdRegWrite;
    t[0x036] = &CmdRegWriteDword;
    t[0x037] = &CmdRegWriteString;
    t[0x038] = &CmdRegRead;
    t[0x039] = &CmdRegExists;
    t[0x03A] = &CmdRegDelete;
    t[0x03B] = &CmdCreateProcess;
    t[0x048] = &CmdOpenArchive;
    t[0x049] = &CmdCloseArchive;
    t[0x04A] = &CmdProgramManager;
    t[0x083] = &CmdGetDiskFreeSpace;
    t[0x084] = &CmdGetDriveType;
    t[0x085] = &CmdGetLogicalDrives;
    t[0x0C7] = &CmdWriteProfileString;
    t[0x0C8] = &CmdSystemParametersInfo;
    t[0x0DC] = &CmdMakeShortCut;
    t[0x0DD] = &CmdShellExecute;
}

} // namespace korva
