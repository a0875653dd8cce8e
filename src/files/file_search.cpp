// The search path and the CD-ROM prompt.
#include "core/dialog.h"
#include "core/program_profile.h"
#include "files/archive_lookup.h"
#include "files/file_layer.h"
#include "files/path_helpers.h"
#include "files/registry_path.h"
#include "platform/file_namespace.h"
#include "platform/sjis.h"

namespace korva {

namespace {

// The string-table entry that names the registry value of the CD-ROM folder.
constexpr int kCdromRegistryEntry = 15;
constexpr int kCdromCaptionEntry = 16;
constexpr int kCdromPromptEntry = 17;

// The share modes and open flags the system passes have no meaning on the
// host; only reading or writing matters.
HostFile OpenCandidate(Engine& e, const std::string& path, std::uint32_t access) {
    if (path.size() > kMaxPathBytes)
        return {};
    FileNamespace& files = e.host.Files();
    return (access & kGenericWrite) ? files.OpenReadWrite(path) : files.OpenRead(path);
}

// Cuts a text to at most n bytes without leaving half a double-byte character.
void CutToLength(std::string& text, std::size_t n) {
    if (text.size() <= n)
        return;
    std::size_t end = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t step = IsSjisLead(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
        if (i + step > n)
            break;
        i += step;
        end = i;
    }
    text.resize(end);
}

HostFile RunCdromPrompt(Engine& e, const std::string& name, std::uint32_t access) {
    for (int shown = 0; shown < kMaxCdromPrompts; ++shown) {
        // Each showing leaves its release wait pushed; keep room for it and
        // for the mode a later box pushes.
        if (e.vm.depth + 3 > kVmStackSize)
            break;
        DialogRequest request;
        request.kind = DialogKind::FolderInput;
        request.owner = e.app.sliceWindow;
        request.caption = e.config[kCdromCaptionEntry];
        request.prompt = e.config[kCdromPromptEntry];
        // The folder buffer holds 260 bytes with its NUL, and the backslash
        // added after OK must fit too.
        request.maxLength = kNameBufferSize - 2;
        std::string text = e.paths.cdromDir;
        CutToLength(text, request.maxLength);
        int answer = RunDialogBracket(e, request, text);
        CutToLength(text, request.maxLength);
        e.paths.cdromDir = text; // the dialog edits the folder itself, also on Cancel
        if (answer != IdOk)
            return {};
        AddTrailingBackslash(e.paths.cdromDir);
        const std::string& regPath = e.profile.stringTable[kCdromRegistryEntry];
        if (!regPath.empty()) {
            auto first = static_cast<std::uint8_t>(regPath[0]);
            if (first >= 0x20 && first < 0x80)
                RegSetString(e, regPath, e.paths.cdromDir); // its own box reports a failure
        }
        HostFile file = OpenCandidate(e, e.paths.cdromDir + name, access);
        if (file.IsOpen())
            return file;
    }
    return {};
}

} // namespace

HostFile OpenDataFile(Engine& e, const std::string& name, std::uint32_t access, int prompt) {
    bool cdromTried = false;
    if (!HasFolderPart(name)) {
        const std::string* folders[] = {&e.paths.cdromDir, &e.paths.installDir, &e.paths.exeDir};
        for (const std::string* folder : folders) {
            if (folder->empty())
                continue;
            HostFile file = OpenCandidate(e, *folder + name, access);
            if (file.IsOpen())
                return file;
            if (folder == &e.paths.cdromDir)
                cdromTried = true;
        }
    }
    HostFile file = OpenCandidate(e, name, access);
    if (file.IsOpen())
        return file;
    if (cdromTried && prompt != 0)
        return RunCdromPrompt(e, name, access);
    return {};
}

int FileExists(Engine& e, const std::string& name) {
    if (OpenDataFile(e, name, kGenericRead, 0).IsOpen())
        return 1;
    return FindArchiveMember(e, name) != nullptr ? 1 : 0;
}

int DiskFileExists(Engine& e, const std::string& name) {
    return OpenDataFile(e, name, kGenericRead, 0).IsOpen() ? 1 : 0;
}

} // namespace korva
