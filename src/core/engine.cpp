/*
 * Builds the engine object, works out which text the current level runs, and writes the debug log.
 * SyncCurrentText caches the answer of ResolveCurrentText, and ReportOnce passes through
 * FirstReport before it reaches ReportLine.
 */
#include "core/engine.h"

#include "core/program_profile.h"

namespace korva {

Engine::Engine(Host& h, const ProgramProfile& p) : host(h), profile(p) {
    if (profile.InstallSubsystems)
        profile.InstallSubsystems(*this);
}

Engine::~Engine() = default;

// Follows one alias step only, so aliasOf has to name a level that is not itself an alias; that
// level may still run a library.
std::vector<std::uint8_t>* ResolveCurrentText(Engine& e) {
    TextLevel* running = &e.levels[static_cast<std::size_t>(e.textLevel)];
    if (running->aliasOf >= 0) // an event handler in another level's text
        running = &e.levels[static_cast<std::size_t>(running->aliasOf)];
    TextBuffer& text = running->libIndex >= 0
                           ? e.libTable[static_cast<std::size_t>(running->libIndex)]
                           : running->text;
    return text ? &*text : &e.noText;
}

void SyncCurrentText(Engine& e) {
    e.runningText = ResolveCurrentText(e);
}

bool FirstReport(Engine& e, int kind) {
    // Kinds wrap at the 64 flags, so 3 and 67 would share one.
    auto k = static_cast<std::size_t>(kind) % e.debugLog.reported.size();
    if (e.debugLog.reported[k])
        return false;
    e.debugLog.reported[k] = true;
    return true;
}

void ReportOnce(Engine& e, int kind, const std::string& line) {
    if (FirstReport(e, kind))
        ReportLine(e, line);
}

void ReportLine(Engine& e, const std::string& line) {
    if (e.debugLog.lines.size() < DebugLog::kKeptLines)
        e.debugLog.lines.push_back(line);
    e.host.DebugOutput(line);
}

} // namespace korva
