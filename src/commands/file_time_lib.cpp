// The file/time lib (opcode 0x0E3): files read into variables, file times of
// disk files and archive members, the directory search, archive member
// queries and extraction, the appended archive, text files by lines,
// full-width conversion, short names, renaming and state files.
#include "commands/command_conventions.h"
#include "commands/file_commands.h"
#include "commands/library_dispatch.h"
#include "commands/system_command_support.h"
#include "core/engine.h"
#include "core/game_state.h"
#include "core/game_state_snapshot.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/startup.h"
#include "core/string_vars.h"
#include "core/text_levels.h"
#include "files/archive.h"
#include "files/file_layer.h"
#include "files/string_helpers.h"
#include "files/text_lines.h"
#include "platform/file_namespace.h"

#include <vector>

namespace korva {

namespace {

// The longest text line or converted string a sub-command writes.
constexpr std::size_t kLineBytes = 4096;

// Uses text level 0. Sub-commands with a second name read that one at level 1, so the two do not
// share a level.
std::string Name(Engine& e) {
    return ReadText(e, 0);
}

// A Retry/Cancel sub-command: "<command> が失敗しました".
int RetryService(Engine& e, const std::function<bool()>& service, const char* command) {
    return RetryOrQuit(e, service, Sjis(std::string(command) + " が失敗しました"));
}

// Serves both the plain and the unpacking reader, which take the same arguments. The script gives
// offset and maximum before the name. Both are passed on as unsigned, so -1 becomes 4294967295.
template <auto Read> int SubReadToVar(Engine& e) {
    std::int32_t dst = EvalVarRef(e);
    auto offset = static_cast<std::uint32_t>(EvalInt(e));
    auto maximum = static_cast<std::uint32_t>(EvalInt(e));
    std::string name = Name(e);
    if (!Read(e, name, VarBytes(e, dst), offset, maximum))
        return QuitAfterServiceBox(e);
    return 0;
}

// The eight variable references are read before the name, as the script orders them, but are
// written only after success. A cancelled request leaves them unchanged.
int SubGetFileTime(Engine& e, int (*service)(Engine&, SystemTime&, const std::string&),
                   const char* command) {
    std::array<std::int32_t, 8> vars = ReadVarRefs8(e);
    std::string name = Name(e);
    SystemTime t;
    int r = RetryService(
        e, [&] { return service(e, t, name) != 0; }, command);
    if (r == 0)
        StoreTimeParts(e, vars, t);
    return r;
}

int SubGetFileTimeAny(Engine& e) {
    return SubGetFileTime(e, &GetFileTimeAny, "_get_file_time");
}
int SubGetFileTimeQev(Engine& e) {
    return SubGetFileTime(e, &ArchiveGetFileTime, "_get_file_time_qev");
}
int SubGetFileTimeFile(Engine& e) {
    return SubGetFileTime(e, &DiskGetFileTime, "_get_file_time_file");
}

// The time is built once from the eight values, so each retry sets the same time.
int SubSetFileTime(Engine& e) {
    SystemTime t = TimeFromParts(ReadValues8(e));
    std::string name = Name(e);
    return RetryService(
        e, [&] { return SetFileTimeAny(e, t, name) != 0; }, "_set_file_time");
}

// The search is kept in the engine between sub-commands: this one starts it, SubFindNextFile moves
// it on and SubFindClose ends it. The queries for attributes, times, size and name take no pattern
// and answer from that search.
int SubFindFirstFile(Engine& e) {
    std::int32_t result = EvalVarRef(e);
    std::string pattern = Name(e);
    SetVar(e, result, FindFilesFirst(e, pattern));
    return 0;
}

int SubFindNextFile(Engine& e) {
    std::int32_t result = EvalVarRef(e);
    SetVar(e, result, FindFilesNext(e));
    return 0;
}

int SubFindClose(Engine& e) {
    FindFilesClose(e);
    return 0;
}

int SubFindAttributes(Engine& e) {
    std::int32_t result = EvalVarRef(e);
    SetVar(e, result, static_cast<std::int32_t>(FindFilesAttributes(e)));
    return 0;
}

// The parts start at zero, so whatever the query leaves unset reaches the script as 0. All eight
// references are read before the first variable is written.
template <void (*Query)(Engine&, std::array<std::int32_t, 8>&)> int SubFindTime(Engine& e) {
    std::array<std::int32_t, 8> vars = ReadVarRefs8(e);
    std::array<std::int32_t, 8> parts{};
    Query(e, parts);
    for (std::size_t i = 0; i < 8; ++i)
        SetVar(e, vars[i], parts[i]);
    return 0;
}

// Script variables are signed 32-bit values, so the size is split in two and a low half of 2^31 or
// more shows as negative: 3000000000 bytes give low -1294967296 and high 0.
int SubFindSize(Engine& e) {
    std::int32_t low = EvalVarRef(e), high = EvalVarRef(e);
    std::uint32_t h = 0;
    std::uint32_t l = FindFilesSize(e, h);
    SetVar(e, low, static_cast<std::int32_t>(l));
    SetVar(e, high, static_cast<std::int32_t>(h));
    return 0;
}

int SubFindName(Engine& e) {
    std::int32_t s = EvalInt(e), off = EvalInt(e);
    std::string name;
    FindFilesName(e, name);
    StoreString(e, s, off, name);
    return 0;
}

template <int (*Query)(Engine&, const std::string&)> int SubNameQuery(Engine& e) {
    std::int32_t result = EvalVarRef(e);
    std::string name = Name(e);
    SetVar(e, result, Query(e, name));
    return 0;
}

// Same steps as SubNameQuery, for queries declared with an int32_t result.
template <std::int32_t (*Query)(Engine&, const std::string&)> int SubMemberQuery(Engine& e) {
    std::int32_t result = EvalVarRef(e);
    std::string name = Name(e);
    SetVar(e, result, Query(e, name));
    return 0;
}

// The member name comes first and the target file second. Both are held as strings, so a retry
// needs no further reading of the script.
int SubExtract(Engine& e) {
    std::string member = Name(e);
    std::string file = ReadText(e, 1);
    return RetryService(
        e, [&] { return ExtractMember(e, member, file) != 0; }, "_copy_file_qev_to_file");
}

int SubExtractUnpacked(Engine& e) {
    std::string member = Name(e);
    std::string file = ReadText(e, 1);
    return RetryService(
        e, [&] { return ExtractMemberUnpacked(e, member, file) != 0; },
        "_copy_file_qev_to_file_lzss");
}

// Takes no operands: the archive is looked for in the program's own file at modulePath.
int SubOpenQevExe(Engine& e) {
    return RetryService(
        e, [&] { return OpenExeArchive(e, e.paths.modulePath) != 0; }, "_open_qev_exe");
}

// The lines stay loaded in the engine for SubTextLineCount and SubGetTextLine until SubTextFree
// drops them, so a script has to load first.
int SubTextLoad(Engine& e) {
    std::string name = Name(e);
    return RetryService(
        e, [&] { return LoadTextLines(e, name) != 0; }, "_text_load");
}

int SubTextFree(Engine& e) {
    FreeTextLines(e);
    return 0;
}

int SubTextLineCount(Engine& e) {
    std::int32_t result = EvalVarRef(e);
    SetVar(e, result, GetTextLineCount(e));
    return 0;
}

// GetTextLine fills the buffer and returns the length, and just those bytes are stored, so the
// line needs no terminating NUL.
int SubGetTextLine(Engine& e) {
    std::int32_t s = EvalInt(e), off = EvalInt(e), i = EvalInt(e);
    std::vector<std::uint8_t> line(kLineBytes);
    std::size_t n = GetTextLine(e, line, i);
    StoreString(e, s, off, std::string_view(reinterpret_cast<const char*>(line.data()), n));
    return 0;
}

int SubToFullWidth(Engine& e) {
    std::int32_t s = EvalInt(e), off = EvalInt(e), s2 = EvalInt(e), off2 = EvalInt(e);
    // The converted text is held in a string of its own before it is stored, so source and
    // destination may be the same string variable.
    std::string wide = ToFullWidth(ReadStrVar(e, s2, off2));
    // The conversion ends at a byte without a full-width form (00 and the
    // byte): the string ends at that NUL.
    StoreString(e, s, off, std::string_view(wide.c_str()), kLineBytes);
    return 0;
}

// Long names are the host's only names: the short form of an existing path
// is the path itself; a path that does not exist leaves the destination.
int SubGetShortPath(Engine& e) {
    std::int32_t s = EvalInt(e), off = EvalInt(e), s2 = EvalInt(e), off2 = EvalInt(e),
                 size = EvalInt(e);
    std::string path = ReadStrVar(e, s, off);
    // The size must exceed the length to leave room for the NUL: a path of 10 bytes needs a size
    // of at least 11. Comparing as signed 64-bit values keeps a negative size from counting as a
    // huge unsigned one.
    if (e.host.Files().Exists(path) && static_cast<std::int64_t>(path.size()) < size)
        StoreString(e, s2, off2, path, size);
    return 0;
}

// The path would be replaced by itself, so nothing is stored. The three operands must still be
// evaluated to move scriptIP past them, or the next instruction would be read from the middle of
// this one.
int SubShortPathInPlace(Engine& e) {
    EvalInt(e);
    EvalInt(e);
    EvalInt(e);
    return 0;
}

// The stored result is 0 for success and 1 for failure, the reverse of what Rename returns. A
// failure shows no box here, and the script goes on.
int SubRenameFile(Engine& e) {
    std::int32_t result = EvalVarRef(e);
    std::string from = Name(e);
    std::string to = ReadText(e, 1);
    SetVar(e, result, e.host.Files().Rename(from, to) ? 0 : 1);
    return 0;
}

// Instantiated for SaveState and SaveSnapshot. The result variable request follows the operands
// and must be read before ResultVarPrompt is asked whether the save may show its own boxes.
template <int (*Save)(Engine&, const std::string&, int, int)> int SubSaveStateFile(Engine& e) {
    std::string path = Name(e);
    std::int32_t pack = EvalInt(e);
    ReadResultVarRequest(e);
    return FinishResultVarCommand(e, Save(e, path, pack, ResultVarPrompt(e)) != 0);
}

// Leaves the same way as CmdLoadGame: a failed load goes to QuitAfterServiceBox, a good one to
// RestartSavedMainScript.
int SubLoadStateFile(Engine& e) {
    std::string path = Name(e);
    if (!LoadState(e, path))
        return QuitAfterServiceBox(e);
    return RestartSavedMainScript(e);
}

} // namespace

void FillFileTimeLib(Engine& e) {
    constexpr CommandLib lib = CommandLib::FileTimeLib;
    // The position in this list is the sub-command number that scripts use, so an entry put in the
    // middle would renumber all that follow. SubFindName stands twice because numbers 11 and 12 do
    // the same.
    const Handler subs[] = {
        &SubReadToVar<&ReadFileToBuffer>,
        &SubGetFileTimeAny,
        &SubSetFileTime,
        &SubFindFirstFile,
        &SubFindNextFile,
        &SubFindClose,
        &SubFindAttributes,
        &SubFindTime<&FindFilesCreationTime>,
        &SubFindTime<&FindFilesAccessTime>,
        &SubFindTime<&FindFilesWriteTime>,
        &SubFindSize,
        &SubFindName,
        &SubFindName,
        &SubNameQuery<&ArchiveHasMember>,
        &SubNameQuery<&DiskFileExists>,
        &SubGetFileTimeQev,
        &SubGetFileTimeFile,
        &SubExtract,
        &SubExtractUnpacked,
        &SubOpenQevExe,
        &SubTextLoad,
        &SubTextFree,
        &SubTextLineCount,
        &SubGetTextLine,
        &SubToFullWidth,
        &SubGetShortPath,
        &SubShortPathInPlace,
        &SubRenameFile,
        &SubSaveStateFile<&SaveState>,
        &SubSaveStateFile<&SaveSnapshot>,
        &SubLoadStateFile,
        &SubReadToVar<&ReadPackedFileToBuffer>,
        &SubMemberQuery<&ArchiveMemberOffset>,
        &SubMemberQuery<&ArchiveMemberSize>,
    };
    // Catches an entry lost or added by mistake, but not two that have changed places.
    static_assert(std::size(subs) == 34);
    for (std::size_t i = 0; i < std::size(subs); ++i)
        SetLibSubCommand(e, lib, static_cast<int>(i), subs[i]);
}

} // namespace korva
