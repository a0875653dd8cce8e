/*
 * Gives each test a temporary drive C:, a headless host and an engine, and turns scripts,
 * configuration lines and box replies into the bytes the engine reads. Options collect until the
 * first call of Host() builds the host from them, and engines are then made on that one host. Text
 * goes in as UTF-8 and is converted to code page 932; boxes and log lines are converted back on
 * the way out.
 */
#include "support/engine_fixture.h"

#include "asm/assembler.h"
#include "asm/pack_script.h"
#include "core/startup.h"
#include "platform/cp932.h"
#include "support/test_commands.h"

#include <fstream>
#include <random>

namespace korva::test {

namespace fs = std::filesystem;

void EngineFixture::SetUp() {
    // Two random numbers in the name keep tests that run at the same time out of each other's
    // folders.
    std::random_device rd;
    root_ = fs::temp_directory_path() /
            ("korva-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    fs::create_directories(GameDir());
    options_.modulePath = "C:\\GAME\\KORVA.EXE";
    options_.drives['C'] = DriveC();
    options_.registryFile = root_ / "registry.txt";
    options_.lockFolder = root_ / "locks";
    // Text draws with the synthetic face (fixed metrics); the pinned cases
    // of the real fonts switch it off.
    options_.fonts.synthetic = true;
}

void EngineFixture::TearDown() {
    // A probe captures the test's own locals; the next test sets its own.
    gProbe = nullptr;
    // The engine was built on the host, so it has to go first.
    engine_.reset();
    host_.reset();
    // With an error code, remove_all reports a failed clean-up there instead of throwing out of
    // the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

HeadlessHost& EngineFixture::Host() {
    if (!host_)
        host_ = std::make_unique<HeadlessHost>(options_);
    return *host_;
}

// Each call destroys the engine before it, so references from an earlier call dangle; the host and
// what it recorded stay.
Engine& EngineFixture::NewEngine(const ProgramProfile& profile) {
    engine_ = std::make_unique<Engine>(Host(), profile);
    engine_->config[1] = "KORVA";
    engine_->textSlots[0] = "TEST.SO4";
    engine_->paths.modulePath = options_.modulePath;
    engine_->paths.exeDir = "C:\\GAME\\";
    return *engine_;
}

// Nothing is preset here, since WinMain does the start-up itself. The engine is kept afterwards,
// so E() can still inspect it.
int EngineFixture::RunProgram(const ProgramProfile& profile) {
    engine_ = std::make_unique<Engine>(Host(), profile);
    return WinMain(*engine_);
}

void EngineFixture::WriteGameFile(const std::string& name, std::string_view bytes) {
    fs::path path = GameDir() / name;
    // A name may contain folders, such as "SUB/A.SO4"; they are made on demand.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void EngineFixture::WriteGameFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteGameFile(name,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> EngineFixture::ReadHostFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The source is assembled first and the result packed, so the engine has to unpack it like a game
// script.
void EngineFixture::WriteScript(const std::string& name, std::string_view source) {
    std::vector<std::uint8_t> text = AssembleOrDie(source);
    WriteGameFile(name, PackScript(text));
}

void EngineFixture::WriteConfig(const std::vector<std::string>& lines, const std::string& program) {
    std::string content;
    // Every entry ends in CR LF, the last one too, and an empty string gives an empty line that
    // still holds its place.
    for (const std::string& line : lines)
        content += Utf8ToCp932(line) + "\r\n";
    WriteGameFile(program + ".cfg", content);
}

void EngineFixture::Reply(int button, std::optional<std::string> utf8Text) {
    BoxReply r;
    r.button = button;
    if (utf8Text)
        r.text = Utf8ToCp932(*utf8Text);
    // Once the host exists, changed options no longer reach it, so the reply goes to its queue
    // directly. Earlier replies wait in the options.
    if (host_)
        host_->QueueReply(r);
    else
        options_.replies.push_back(r);
}

// Needs a host; an index past the last box throws from at().
std::string EngineFixture::BoxText(std::size_t i) const {
    return Cp932ToUtf8(host_->Boxes().at(i).request.text);
}

std::string EngineFixture::BoxCaption(std::size_t i) const {
    return Cp932ToUtf8(host_->Boxes().at(i).request.caption.value_or(""));
}

// Without a host no box can have been shown, so the list is empty rather than an error.
std::vector<std::string> EngineFixture::BoxTexts() const {
    std::vector<std::string> texts;
    if (host_)
        for (std::size_t i = 0; i < host_->Boxes().size(); ++i)
            texts.push_back(BoxText(i));
    return texts;
}

std::vector<std::string> EngineFixture::DebugLines() const {
    std::vector<std::string> lines;
    if (host_)
        for (const std::string& line : host_->DebugLines())
            lines.push_back(Cp932ToUtf8(line));
    return lines;
}

std::vector<std::string> DefaultConfigLines(const std::string& startScript) {
    // Lines 1-8, then the TAG file, then entries 9-17 and 19.
    return {"KORVA",
            "640",
            "480",
            "1000",
            "1000",
            startScript,
            "",
            "",
            "",
            "",
            "1600",
            "1200",
            "",
            "1600",
            "1200",
            "",
            "KORVA",
            "CD prompt",
            "VORDA_KORVA_MAIN"};
}

} // namespace korva::test
