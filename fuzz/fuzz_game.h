// The game folder the fuzz targets run the program on: made once per
// process under the temporary folder (removed at exit), with a small
// configuration, and program runs on a fresh headless host each time.
#pragma once

#include "core/engine.h"
#include "platform/headless/headless_host.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korva::fuzz {

// Entry 4 of the small configuration: the saved variables from 2000.
constexpr std::size_t kConfigSavedVars = 100;

// A small main window and few variables, so that one run costs little.
std::string SmallConfig(std::string_view startScript = "INIT.SO4");

// What a run left: for the regression tests of fuzz findings.
struct RunRecord {
    int exitCode = 0;
    bool timedOut = false;          // closed from outside at the virtual time limit
    std::uint32_t endMillis = 0;    // virtual time at the end
    std::vector<std::string> boxes; // box and dialog texts, Shift-JIS
    std::vector<std::string> debugLines;
};

class FuzzGame {
  public:
    static FuzzGame& Instance();

    // An empty game folder, drive C: and registry again, so that no run
    // sees what an earlier one wrote.
    void Reset();

    // A file of the game folder C:\GAME (the name as it is on the host).
    void Write(const std::string& name, std::span<const std::uint8_t> bytes);
    void Write(const std::string& name, std::string_view bytes);
    void Remove(const std::string& name);
    // Assembles the source and stores it packed as the start script INIT.SO4.
    void WriteStartScript(std::string_view source);
    // Stores a compiled script text packed under the name.
    void WriteScriptText(const std::string& name, std::span<const std::uint8_t> text);

    // Runs the program (start-up, message loop, end) for at most `maxMillis`
    // of virtual time, boxes answered by their defaults. With a body, the
    // start script must begin with the body's instruction (kBodyOpcode); the
    // body then runs inside it with the started engine.
    int Run(std::uint32_t maxMillis, const std::function<void(Engine&)>& body = nullptr,
            std::vector<InputEvent> input = {});

    const RunRecord& LastRun() const { return lastRun_; }

    // The start script that runs the body, then ends.
    static constexpr std::string_view kBodyScript = ".op 0x3F0\n_end\n";

  private:
    FuzzGame();
    ~FuzzGame();
    std::string root_;
    RunRecord lastRun_;
    bool echo_ = false; // KORVA_FUZZ_ECHO set: boxes and debug lines printed
};

} // namespace korva::fuzz
