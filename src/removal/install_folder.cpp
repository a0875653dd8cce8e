/*
 * Decides whether a folder may be treated as the program's installation. Both it and the program's
 * own folder are turned into canonical host paths first, so that the drive root test and the
 * containment test compare like with like. Any folder that cannot be resolved makes the answer no.
 */
#include "removal/install_folder.h"

#include "core/engine.h"
#include "platform/file_namespace.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace korva {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> HostFolder(const FileNamespace& files, std::string folder) {
    // Stops at three characters so that "C:\" keeps its backslash.
    while (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    auto host = files.ToHost(folder, false);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec))
        return std::nullopt;
    return fs::weakly_canonical(*host, ec);
}

bool IsDriveRoot(const FileNamespace& files, const fs::path& host) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::error_code ec;
        if (auto root = files.DriveFolder(letter); root && fs::weakly_canonical(*root, ec) == host)
            return true;
    }
    return false;
}

// Component by component, so that "Game" does not hold "Games".
bool Holds(const fs::path& outer, const fs::path& inner) {
    // The first differing component decides. Equal paths leave nothing of outer and pass; an outer
    // path ending in a separator has one last empty component, which is accepted too.
    auto o = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first;
    return o == outer.end() || (o->empty() && std::next(o) == outer.end());
}

} // namespace

bool InstallFolderHoldsProgram(Engine& e, const std::string& folder) {
    const FileNamespace& files = e.host.Files();
    auto install = HostFolder(files, folder);
    auto own = HostFolder(files, e.paths.exeDir);
    if (!install || !own || IsDriveRoot(files, *install))
        return false;
    return Holds(*install, *own);
}

} // namespace korva
