// Headless host options for a benchmark: the game is C:\GAME\KORVA.EXE, drive
// C: is `root`, and the registry and the instance locks live there too, so a
// benchmark never touches the user's own folders.
#pragma once

#include "platform/headless/headless_host.h"

#include <filesystem>

namespace korva::bench {

inline HeadlessOptions BenchHostOptions(const std::filesystem::path& root) {
    HeadlessOptions options;
    options.modulePath = "C:\\GAME\\KORVA.EXE";
    options.drives['C'] = root;
    options.registryFile = root / "registry.txt";
    options.lockFolder = root / "locks";
    return options;
}

} // namespace korva::bench
