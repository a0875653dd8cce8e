// Files and folders, variable files and saved games.
#include "commands/file_commands.h"

#include "commands/command_conventions.h"
#include "commands/desktop_integration.h"
#include "commands/file_copy.h"
#include "commands/self_removal.h"
#include "commands/system_command_support.h"
#include "commands/windows_folders.h"
#include "core/engine.h"
#include "core/game_state.h"
#include "core/game_state_snapshot.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/startup.h"
#include "core/text_levels.h"
#include "core/vm_state.h"
#include "files/file_layer.h"
#include "files/path_helpers.h"
#include "platform/file_namespace.h"

namespace korva {

namespace {

// The commands that take two names use a different buffer for each and copy both into strings of
// their own.
const std::string& ReadName(Engine& e, NameBuffer which) {
    std::string raw = GetStrOperand(e);
    return ExpandIntoNameBuffer(e, which, raw);
}

// Texts of the folder commands: expanded again before each retry, as the
// system does (with the same result, nothing changes while the box is open).
int FolderCommand(Engine& e, bool (*service)(Engine&, const std::string&), const char* phrase) {
    // The first read supplies the name for the box and finds the end of the text. Each attempt
    // then goes back to the start, and the end is restored afterwards whether the service worked
    // or the user cancelled. The result is 0 or, after Cancel, -1.
    std::uint32_t at = e.scriptIP;
    std::string folder = ReadText(e, 0);
    std::uint32_t end = e.scriptIP;
    bool ok = RetryCancelLoop(
        e,
        [&] {
            e.scriptIP = at;
            folder = ReadText(e, 0);
            return service(e, folder);
        },
        NamedMessage(folder, phrase));
    e.scriptIP = end;
    return ok ? 0 : -1;
}

int CmdExistFile(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    const std::string& name = ReadName(e, NameBuffer::ExistFile);
    SetVar(e, var, FileExists(e, name));
    return 0;
}

// Stores 1 if at least one entry matches the pattern, else 0.
int CmdFindFile(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::string pattern = ReadText(e, 0);
    SetVar(e, var, e.host.Files().List(pattern).empty() ? 0 : 1);
    return 0;
}

// The names come before the result variable in the script, so they must be read first. The service
// only reports success or failure; RunResultVarService turns that into the command's outcome.
int CmdCopyFile(Engine& e) {
    e.scriptIP += 4;
    std::string source = ReadName(e, NameBuffer::CopyFile1);
    std::string destination = ReadName(e, NameBuffer::CopyFile2);
    ReadResultVarRequest(e);
    return RunResultVarService(
        e, [&] { return e.host.Files().CopyFile(source, destination); },
        Sjis("CopyFileに失敗しました"));
}

int CmdCopyFileLzss(Engine& e) {
    e.scriptIP += 4;
    std::string source = ReadName(e, NameBuffer::CopyFileLzss1);
    std::string destination = ReadName(e, NameBuffer::CopyFileLzss2);
    ReadResultVarRequest(e);
    // The flag has to be fetched after the result variable request, because it depends on whether
    // the script gave one. It lets CopyFileExp ask about a failed write only if there is no such
    // variable.
    int ask = ResultVarPrompt(e);
    return RunResultVarService(
        e, [&] { return CopyFileExp(e, source, destination, ask) != 0; },
        Sjis("CopyFileExpに失敗しました"));
}

// Only starts the copy. The nine numbers follow the parameters of InitCopyFileMeter from chunkSize
// to targetY: v[0] is the chunk size, v[1] to v[5] describe the bar and v[6] to v[8] say where it
// is drawn.
int CmdCopyFileMeter(Engine& e) {
    e.scriptIP += 4;
    std::string source = ReadName(e, NameBuffer::CopyFileMeter1);
    std::string destination = ReadName(e, NameBuffer::CopyFileMeter2);
    std::int32_t v[9];
    for (std::int32_t& x : v)
        x = EvalInt(e);
    ReadResultVarRequest(e);
    int ask = ResultVarPrompt(e);
    auto init = [&] {
        return InitCopyFileMeter(e, source, destination, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                 v[7], v[8], ask) != 0;
    };
    bool ready = init();
    if (!ready) {
        // With a result variable a failed start stores 1 and the script goes on; without one the
        // user may retry, and Cancel gives -1.
        if (!e.resultVarRequestFatal) {
            SetVar(e, e.resultVarRequest, 1);
            return 0;
        }
        if (!RetryCancelLoop(e, init, Sjis("InitCopyFileMeterに失敗しました")))
            return -1;
    }
    // From here the chunks are moved in the pushed mode by CopyFileMeter, which
    // InstallFileCopyHooks puts in place.
    PushVmState(e, kModeCopyMeter);
    return 1;
}

// Works in two steps with the same message. The read-only attribute is cleared first because
// Windows refuses to delete a read-only file; Cancel there returns -1 with the file still in
// place.
int CmdDeleteFile(Engine& e) {
    e.scriptIP += 4;
    std::string name = ReadName(e, NameBuffer::DeleteFile);
    FileNamespace& files = e.host.Files();
    std::string message = NamedMessage(name, " を削除できません");
    if (!RetryCancelLoop(
            e, [&] { return files.SetReadOnly(name, false); }, message))
        return -1;
    ForgetShortcut(e, name);
    return RetryOrQuit(
        e, [&] { return files.RemoveFile(name); }, message);
}

// These three give the host's folder calls the plain function signature that FolderCommand takes
// as a pointer.
bool CreateFolder(Engine& e, const std::string& folder) {
    return e.host.Files().CreateDirectory(folder);
}
bool RemoveFolder(Engine& e, const std::string& folder) {
    return e.host.Files().RemoveDirectory(folder);
}
bool EnterFolder(Engine& e, const std::string& folder) {
    return e.host.Files().SetCurrentDirectory(folder);
}

int CmdCreateDir(Engine& e) {
    e.scriptIP += 4;
    return FolderCommand(e, &CreateFolder, " directory を作成できません");
}

// Unlike the other folder commands this one can have a result variable. With one, a single attempt
// is made and its outcome stored; without one, the text is read again by FolderCommand with its
// retry box.
int CmdRemoveDir(Engine& e) {
    e.scriptIP += 4;
    std::uint32_t at = e.scriptIP;
    std::string folder = ReadText(e, 0);
    ReadResultVarRequest(e);
    if (!e.resultVarRequestFatal)
        return FinishResultVarCommand(e, RemoveFolder(e, folder));
    std::uint32_t end = e.scriptIP;
    e.scriptIP = at;
    int r = FolderCommand(e, &RemoveFolder, " directory を削除できません");
    // FolderCommand stops right after the folder text, but the result variable request was read
    // beyond it, so scriptIP must go back to the later position.
    e.scriptIP = end;
    return r;
}

int CmdSetCurrentDir(Engine& e) {
    e.scriptIP += 4;
    return FolderCommand(e, &EnterFolder, " へ Current Directory の移動ができません");
}

int CmdGetCurrentDir(Engine& e) {
    e.scriptIP += 4;
    // Declarators in one declaration are evaluated from left to right, which keeps the operands in
    // script order. The same calls written as function arguments would have no fixed order.
    std::int32_t s = EvalInt(e), off = EvalInt(e), size = EvalInt(e);
    std::string dir = e.host.Files().CurrentDirectory();
    CutTrailingBackslash(dir);
    StoreString(e, s, off, dir, size);
    return 0;
}

// Answers from the stored program folder, not from the current directory, so CmdSetCurrentDir does
// not change the result. The path is copied first because the cut changes it in place.
int CmdGetExeDir(Engine& e) {
    e.scriptIP += 4;
    std::int32_t s = EvalInt(e), off = EvalInt(e);
    std::string dir = e.paths.exeDir;
    CutTrailingBackslash(dir);
    StoreString(e, s, off, dir);
    return 0;
}

// The parameter is a reference to the pointer variable because a pointer to a string literal
// cannot itself be a template argument. One body thus serves both folder opcodes.
template <const char* const& Folder> int CmdGetFolder(Engine& e) {
    e.scriptIP += 4;
    std::int32_t s = EvalInt(e), off = EvalInt(e), size = EvalInt(e);
    StoreString(e, s, off, Folder, size);
    return 0;
}

int CmdGetSpecialFolder(Engine& e) {
    e.scriptIP += 4;
    std::int32_t s = EvalInt(e), off = EvalInt(e), csidl = EvalInt(e);
    // A folder the system does not know gives an empty text.
    std::string path = SpecialFolderPath(csidl).value_or(std::string());
    // An empty path is not passed to EnsureFolder, but it is still stored, so the script's string
    // is replaced in either case.
    if (!path.empty())
        EnsureFolder(e, path);
    StoreString(e, s, off, path);
    return 0;
}

int CmdDeleteSelf(Engine& e) {
    e.scriptIP += 4;
    SelfDeleteByBatch(e);
    return 0;
}

// --- Variable files and saved games -------------------------------------------

int CmdSaveReg(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    std::int32_t n = EvalInt(e);
    const std::string& name = ReadName(e, NameBuffer::SaveReg);
    ReadResultVarRequest(e);
    // A variable takes 4 bytes, so n = 10 asks for 40. The product is made in 64 bits to keep a
    // large n from overflowing, and a zero or negative n asks for none. The file gets as many
    // bytes as the returned span holds.
    std::span<std::uint8_t> bytes = VarBytes(e, var, n > 0 ? std::int64_t{n} * 4 : 0);
    int ok = WriteBufferToFile(e, name, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                               ResultVarPrompt(e));
    return FinishResultVarCommand(e, ok != 0);
}

// Takes no count: the file is read into the bytes VarBytes gives from var on. There is no result
// variable either, so a failed read goes to QuitAfterServiceBox.
int CmdLoadReg(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    const std::string& name = ReadName(e, NameBuffer::LoadReg);
    if (!ReadFileToBuffer(e, name, VarBytes(e, var), 0, 0))
        return QuitAfterServiceBox(e);
    return 0;
}

int CmdSaveGame(Engine& e) {
    e.scriptIP += 4;
    const std::string& name = ReadName(e, NameBuffer::SaveGame);
    ReadResultVarRequest(e);
    return FinishResultVarCommand(e, SaveStateRaw(e, name, ResultVarPrompt(e)) != 0);
}

// After a good load the engine holds the saved state, so the command returns what
// RestartSavedMainScript gives instead of a plain 0.
int CmdLoadGame(Engine& e) {
    e.scriptIP += 4;
    const std::string& name = ReadName(e, NameBuffer::LoadGame);
    if (!LoadStateRaw(e, name))
        return QuitAfterServiceBox(e);
    return RestartSavedMainScript(e);
}

int CmdSetSaveGame2(Engine& e) {
    e.scriptIP += 4;
    return RetryOrQuit(
        e, [&] { return SetSaveGame2(e) != 0; }, Sjis("SetSaveGame2に失敗しました"));
}

// Uses the same name buffer as CmdSaveGame, so each of the two replaces the name the other left
// there.
int CmdSaveGame2(Engine& e) {
    e.scriptIP += 4;
    const std::string& name = ReadName(e, NameBuffer::SaveGame);
    ReadResultVarRequest(e);
    return FinishResultVarCommand(e, SaveSnapshotRaw(e, name, ResultVarPrompt(e)) != 0);
}

} // namespace

// The two CmdGetFolder entries run the same code and differ only in the folder bound as template
// argument.
void FillFileCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x02D] = &CmdExistFile;
    t[0x02E] = &CmdSaveReg;
    t[0x02F] = &CmdLoadReg;
    t[0x030] = &CmdSaveGame;
    t[0x031] = &CmdLoadGame;
    t[0x03D] = &CmdGetFolder<kWindowsDir>;
    t[0x03E] = &CmdGetFolder<kSystemDir>;
    t[0x03F] = &CmdGetCurrentDir;
    t[0x040] = &CmdGetExeDir;
    t[0x041] = &CmdSetCurrentDir;
    t[0x042] = &CmdCreateDir;
    t[0x043] = &CmdRemoveDir;
    t[0x044] = &CmdFindFile;
    t[0x045] = &CmdCopyFile;
    t[0x046] = &CmdDeleteFile;
    t[0x047] = &CmdDeleteSelf;
    t[0x06A] = &CmdCopyFileLzss;
    t[0x086] = &CmdSetSaveGame2;
    t[0x087] = &CmdSaveGame2;
    t[0x0B0] = &CmdCopyFileMeter;
    t[0x0DB] = &CmdGetSpecialFolder;
}

// Needed before a metered copy runs, as CmdCopyFileMeter only opens the files and pushes the mode.
void InstallFileCopyHooks(Engine& e) {
    e.hooks.CopyFileMeter = &CopyFileMeter;
}

} // namespace korva
