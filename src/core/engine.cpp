#include "core/engine.h"

#include "core/program_profile.h"

namespace korva {

namespace {
const std::vector<std::uint8_t> kNoText;
} // namespace

Engine::Engine(Host& h, const ProgramProfile& p) : host(h), profile(p) {
    if (profile.InstallSubsystems)
        profile.InstallSubsystems(*this);
}

Engine::~Engine() = default;

const std::vector<std::uint8_t>& CurrentText(const Engine& e) {
    const TextLevel* running = &e.levels[static_cast<std::size_t>(e.textLevel)];
    if (running->aliasOf >= 0) // an event handler in another level's text
        running = &e.levels[static_cast<std::size_t>(running->aliasOf)];
    const TextLevel& level = *running;
    if (level.libIndex >= 0) {
        const TextBuffer& lib = e.libTable[static_cast<std::size_t>(level.libIndex)];
        return lib ? *lib : kNoText;
    }
    return level.text ? *level.text : kNoText;
}

void ReportOnce(Engine& e, int kind, const std::string& line) {
    auto k = static_cast<std::size_t>(kind) % e.debugLog.reported.size();
    if (e.debugLog.reported[k])
        return;
    e.debugLog.reported[k] = true;
    WriteDebugLog(e, line);
}

void WriteDebugLog(Engine& e, const std::string& line) {
    if (e.debugLog.lines.size() < DebugLog::kKeptLines)
        e.debugLog.lines.push_back(line);
    e.host.DebugOutput(line);
}

} // namespace korva
