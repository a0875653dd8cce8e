// A fresh engine on a fresh headless host for each test: a temporary folder
// holds drive C: with the game in C:\GAME, the registry file and the locks.
#pragma once

#include "core/engine.h"
#include "core/program_profile.h"
#include "platform/headless/headless_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korva::test {

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Options take effect when the host is made (the first call of Host()).
    HeadlessOptions& Options() { return options_; }
    HeadlessHost& Host();
    // An engine that has not started: caption and main script name are set so
    // boxes read as they do in a running program.
    Engine& NewEngine(const ProgramProfile& profile = KorvaProfile());
    Engine& E() { return *engine_; }
    // Runs the whole program (start-up, message loop, end); its exit code.
    int RunProgram(const ProgramProfile& profile = KorvaProfile());

    // Files in the game folder, named in UTF-8 as they are on the host.
    std::filesystem::path GameDir() const { return root_ / "c" / "GAME"; }
    std::filesystem::path DriveC() const { return root_ / "c"; }
    std::filesystem::path Root() const { return root_; }
    void WriteGameFile(const std::string& name, std::string_view bytes);
    void WriteGameFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> ReadHostFile(const std::filesystem::path& path) const;
    // Assembles the source and stores it packed, as the game's scripts are.
    void WriteScript(const std::string& name, std::string_view source);
    // The configuration file beside C:\GAME\KORVA.EXE, one line per entry in
    // the file's line order (UTF-8, converted to Shift-JIS).
    void WriteConfig(const std::vector<std::string>& lines, const std::string& program = "KORVA");

    void Reply(int button, std::optional<std::string> utf8Text = std::nullopt);
    // Box i's text, caption and buttons in UTF-8.
    std::string BoxText(std::size_t i) const;
    std::string BoxCaption(std::size_t i) const;
    std::vector<std::string> BoxTexts() const;
    // The debug-log lines the host was given, in UTF-8.
    std::vector<std::string> DebugLines() const;

  private:
    std::filesystem::path root_;
    HeadlessOptions options_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<Engine> engine_;
};

// Every configuration line of a working game, in the file's order, with the
// start script given.
std::vector<std::string> DefaultConfigLines(const std::string& startScript = "INIT.SO4");

} // namespace korva::test
