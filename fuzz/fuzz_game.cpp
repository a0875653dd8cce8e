/*
 * Runs the whole KORVA program against a throwaway folder on the host, with a hook that lets C++
 * code act inside a running script. Each run builds a fresh headless host and engine, while the
 * folder keeps its files from run to run until Reset, so whatever a run should find is written
 * before Run is called. The hook travels from Run to the opcode handler through the global gBody,
 * so only one run may be under way at a time.
 */
#include "fuzz_game.h"

#include "asm/assembler.h"
#include "asm/pack_script.h"
#include "commands/opcode_map.h"
#include "core/program_profile.h"
#include "core/startup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace korva::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr int kBodyOpcode = 0x3F0;

std::function<void(Engine&)> gBody;

// Moves scriptIP past this instruction before calling the body, so that the script then goes on
// with what follows, `_end` in kBodyScript. With gBody empty the instruction does nothing more.
// The closing flag is read last because the body may have changed it.
int RunBody(Engine& e) {
    e.scriptIP += 4;
    if (gBody)
        gBody(e);
    return e.app.closingFlag ? -1 : 0;
}

// The normal fill comes first, so that it cannot overwrite the body's slot.
void FillWithBody(Engine& e) {
    FillKorvaOpcodeTable(e);
    e.opcodeTable[kBodyOpcode] = &RunBody;
}

// The hook is replaced after the standard installation, so that the replacement is the one that
// stays.
void InstallWithBody(Engine& e) {
    InstallKorvaSubsystems(e);
    e.hooks.FillOpcodeTable = &FillWithBody;
}

// KORVA with the body's instruction in an otherwise unused slot.
const ProgramProfile& BodyProfile() {
    static const ProgramProfile profile = [] {
        ProgramProfile p = KorvaProfile();
        p.InstallSubsystems = &InstallWithBody;
        return p;
    }();
    return profile;
}

} // namespace

std::string SmallConfig(std::string_view startScript) {
    // Lines 1-8, the TAG file, then entries 9-17 and 19.
    const std::string lines[] = {"KORVA",
                                 "64",
                                 "48",
                                 std::to_string(kConfigSavedVars),
                                 "100",
                                 std::string(startScript),
                                 "",
                                 "",
                                 "",
                                 "",
                                 "64",
                                 "64",
                                 "",
                                 "64",
                                 "64",
                                 "",
                                 "KORVA",
                                 "CD",
                                 "FUZZ_KORVA_MAIN"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

FuzzGame& FuzzGame::Instance() {
    static FuzzGame game;
    return game;
}

FuzzGame::FuzzGame() {
    echo_ = std::getenv("KORVA_FUZZ_ECHO") != nullptr;
    // The process id keeps fuzz processes running side by side out of each other's folders.
    root_ = (fs::temp_directory_path() / ("korva-fuzz-" + std::to_string(getpid()))).string();
    Reset();
}

// The error code form keeps a failed removal from throwing out of the destructor. An abort skips
// this, and the folder then stays behind.
FuzzGame::~FuzzGame() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void FuzzGame::Reset() {
    std::error_code ec;
    // This also drops registry.txt and the locks folder, which both lie under root_.
    fs::remove_all(root_, ec);
    fs::create_directories(fs::path(root_) / "c" / "GAME");
    fs::create_directories(fs::path(root_) / "locks");
    Write("KORVA.cfg", SmallConfig());
}

void FuzzGame::Write(const std::string& name, std::span<const std::uint8_t> bytes) {
    std::ofstream out(fs::path(root_) / "c" / "GAME" / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void FuzzGame::Write(const std::string& name, std::string_view bytes) {
    Write(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void FuzzGame::Remove(const std::string& name) {
    std::error_code ec;
    fs::remove(fs::path(root_) / "c" / "GAME" / name, ec);
}

void FuzzGame::WriteStartScript(std::string_view source) {
    AsmResult result = Assemble(source);
    if (!result.ok)
        std::abort(); // the targets' own scripts always assemble
    WriteScriptText("INIT.SO4", result.text);
}

void FuzzGame::WriteScriptText(const std::string& name, std::span<const std::uint8_t> text) {
    Write(name, PackScript(text));
}

int FuzzGame::Run(std::uint32_t maxMillis, const std::function<void(Engine&)>& body,
                  std::vector<InputEvent> input) {
    HeadlessOptions o;
    o.modulePath = "C:\\GAME\\KORVA.EXE";
    o.drives['C'] = fs::path(root_) / "c";
    o.registryFile = fs::path(root_) / "registry.txt";
    o.lockFolder = fs::path(root_) / "locks";
    o.maxMillis = maxMillis;
    o.echoBoxes = o.echoDebug = echo_;
    o.input = std::move(input);
    HeadlessHost host(std::move(o));
    gBody = body;
    int code = 0;
    {
        // The engine is destroyed at the end of this block, while its host still exists and before
        // the host's records are copied into lastRun_.
        auto engine = std::make_unique<Engine>(host, BodyProfile());
        code = WinMain(*engine);
    }
    gBody = nullptr;
    lastRun_ = RunRecord{};
    lastRun_.exitCode = code;
    lastRun_.timedOut = host.TimedOut();
    lastRun_.endMillis = host.TimeGetTime();
    for (const RecordedBox& box : host.Boxes())
        lastRun_.boxes.push_back(box.request.text);
    lastRun_.debugLines = host.DebugLines();
    return code;
}

} // namespace korva::fuzz
