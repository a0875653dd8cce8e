/*
 * Arranges for the running program and its folder to be deleted after it ends. Both entry points
 * fill a SelfRemovalRequest with host paths and pass it to e.host.StartSelfRemoval as their last
 * step; one first writes a batch file, the other first copies the program into a temporary folder.
 * Paths kept in the engine are in the script's own backslash form, so they go through
 * e.host.Files() before std::filesystem may use them. When a step that the removal depends on
 * fails, the function returns before the request is sent.
 */
#include "commands/self_removal.h"

#include "commands/windows_folders.h"
#include "core/engine.h"
#include "files/path_helpers.h"
#include "platform/file_namespace.h"
#include "platform/self_removal.h"
#include "platform/sjis.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace korva {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBatchName = "Tolvu.bat";

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

bool FolderExists(Engine& e, const std::string& winPath) {
    auto host = e.host.Files().ToHost(winPath, false);
    std::error_code ec;
    return host && fs::is_directory(*host, ec);
}

// The program file and its folder on the host, as the program was started:
// a link stays the link.
bool HostPathsOfProgram(Engine& e, fs::path& program, fs::path& folder) {
    // Both paths are translated before either output is assigned, so on false the caller's request
    // is still untouched.
    const std::string& module = e.paths.modulePath;
    auto p = e.host.Files().ToHost(module, false);
    auto f = e.host.Files().ToHost(ProgramFolderOf(module), false);
    if (!p || !f)
        return false;
    program = *p;
    folder = *f;
    return true;
}

} // namespace

std::string SelfDeleteBatchText(const std::string& programPath, const std::string& folder,
                                const std::string& batchPath) {
    // The loop repeats del until the program file is gone, since it cannot be deleted while it
    // still runs. Only then can rmdir work, because without /s it removes just an empty folder.
    // The batch file deletes itself last.
    return ":Repeat\r\n"
           "del " +
           Quoted(programPath) + "\r\n" + "if exist " + Quoted(programPath) + " goto Repeat\r\n" +
           "rmdir " + Quoted(folder) + "\r\n" + "del " + Quoted(batchPath) + "\r\n";
}

std::string SelfDeleteCommandLine(const std::string& copyPath, int waitHandle,
                                  const std::string& programPath, const std::string& folder,
                                  int fileHandle) {
    return copyPath + " /w" + std::to_string(waitHandle) + " /d" + programPath + " /r" + folder +
           " /f" + std::to_string(fileHandle) + " /e";
}

std::string ProgramFolderOf(const std::string& programPath) {
    // "c:\game\setup.exe" gives "c:\game", without the final backslash; a path with no backslash
    // gives an empty string.
    std::size_t cut = FindLastBackslash(programPath);
    return cut == std::string::npos ? std::string() : programPath.substr(0, cut);
}

std::string TempFolderForCopy(Engine& e) {
    std::string temp = kTempDir;
    // The last character is dropped unchecked, so kTempDir has to end in a backslash. The result
    // of EnsureFolder is not needed here, as FolderExists decides below.
    EnsureFolder(e, temp.substr(0, temp.size() - 1));
    CutTrailingBackslash(temp);
    if (FolderExists(e, temp)) {
        AddTrailingBackslash(temp);
        return temp;
    }
    std::string windows = kWindowsDir;
    if (FolderExists(e, windows)) {
        AddTrailingBackslash(windows);
        return windows;
    }
    return "c:\\";
}

void SelfDeleteByBatch(Engine& e) {
    std::string temp = kTempDir;
    if (!EnsureFolder(e, temp.substr(0, temp.size() - 1)))
        return;
    std::string batch = temp + kBatchName;
    const std::string& program = e.paths.modulePath;
    std::string folder = ProgramFolderOf(program);
    ReplacementFile file = e.host.Files().CreateReplacement(batch);
    if (!file.IsOpen())
        return;
    // A read-only program file is made deletable first.
    e.host.Files().SetReadOnly(program, false);
    std::string text = SelfDeleteBatchText(program, folder, batch);
    std::uint32_t written = 0;
    if (!file.File().Write(text.data(), static_cast<std::uint32_t>(text.size()), written) ||
        !file.Commit())
        return;
    SelfRemovalRequest request;
    if (!HostPathsOfProgram(e, request.program, request.folder))
        return;
    // The batch path is optional: if it has no host path the field keeps its default and the
    // removal still starts.
    if (auto host = e.host.Files().ToHost(batch, false))
        request.batch = *host;
    e.host.StartSelfRemoval(request);
}

void SelfDeleteByCopy(Engine& e) {
    std::string folder = TempFolderForCopy(e);
    FileNamespace& files = e.host.Files();
    // A new empty file of a unique name "Del" + a number + ".tmp".
    std::string copy;
    // Starts at the low 16 bits of the process id and steps through all 65536 values, wrapping at
    // 0xFFFF. Process 70000 (0x11170) first tries "Del1170.tmp"; 0 is spelled as 1. If every name
    // is taken, copy stays empty and the function gives up below.
    for (unsigned n = static_cast<unsigned>(::getpid()) & 0xFFFF, tries = 0; tries < 0x10000;
         ++tries, n = (n + 1) & 0xFFFF) {
        char name[16];
        std::snprintf(name, sizeof name, "Del%X.tmp", n == 0 ? 1u : n);
        if (!files.Exists(folder + name)) {
            copy = folder + name;
            break;
        }
    }
    SelfRemovalRequest request;
    if (copy.empty() || !HostPathsOfProgram(e, request.program, request.folder))
        return;
    auto copyHost = files.WritableHostPath(copy, true);
    if (!copyHost)
        return;
    // The program file itself (what a link points to) is what is copied.
    std::error_code ec;
    fs::copy_file(request.program, *copyHost, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return;
    // Replaces the mode carried over from the program file with full owner rights. An error here
    // does not stop the removal.
    fs::permissions(*copyHost, fs::perms::owner_all, fs::perm_options::replace, ec);
    request.helperCopy = *copyHost;
    std::string program = e.paths.modulePath;
    std::string programFolder = ProgramFolderOf(program);
    CutTrailingBackslash(e.paths.exeDir);
    e.host.StartSelfRemoval(request);
}

} // namespace korva
