#include "app/run_program.h"

#include "core/engine.h"
#include "core/startup.h"
#include "platform/bmp_file.h"
#include "platform/cp932.h"
#include "platform/file_namespace.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/input_script.h"
#include "platform/headless/reply_list.h"
#include "platform/named_lock.h"
#include "platform/registry_store.h"
#include "platform/self_removal.h"
#include "platform/sjis.h"

#ifdef KORVA_HAVE_DESKTOP
#include "platform/desktop/desktop_host.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace korva {

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program's own path: argv[0] made absolute, links not resolved, so a
// link named after a game's program runs that game with its .cfg beside it.
fs::path ProgramPath(const char* argv0) {
    std::string name = argv0 ? argv0 : "";
    if (name.find('/') == std::string::npos) {
        std::stringstream path(Env("PATH"));
        std::string dir;
        while (std::getline(path, dir, ':')) {
            fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
            if (access(candidate.c_str(), X_OK) == 0)
                return fs::absolute(candidate).lexically_normal();
        }
    }
    return fs::absolute(name).lexically_normal();
}

// The user's home folder; without HOME (an emptied environment) the account's
// own, so that nothing is ever made relative to the current folder.
fs::path HomeFolder() {
    if (std::string home = Env("HOME"); !home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/tmp";
}

// Where the player's files live: drive C:, the registry and the locks.
fs::path DataRoot() {
    if (std::string dir = Env("KORVA_DATA_DIR"); !dir.empty())
        return dir;
    if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty())
        return fs::path(xdg) / "korva";
    return HomeFolder() / ".local" / "share" / "korva";
}

// The user's applications folder, where launchers of installed games go.
fs::path LauncherFolder() {
    if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty())
        return fs::path(xdg) / "applications";
    return fs::path(Env("HOME")) / ".local" / "share" / "applications";
}

struct HostSettings {
    std::string modulePath;
    DriveTable drives;
    fs::path registryFile;
    fs::path soundCardFile;
    fs::path lockFolder;
    fs::path launcherFolder;
};

// C: is the player's own drive; Z: reaches the whole host read-only, like a
// network drive, so the program's own folder has a Windows path; the disc
// folder, when given, is the CD-ROM drive Q:. Writes go to C: only, and to
// the program's own folder, where a game without an install folder keeps
// its saves.
std::optional<HostSettings> Settings(const char* argv0) {
    HostSettings s;
    fs::path root = DataRoot();
    std::error_code ec;
    fs::create_directories(root / "drive_c", ec);
    s.drives.drives['C'] = root / "drive_c";
    s.drives.drives['Z'] = "/";
    s.drives.kinds['Z'] = DriveKind::Remote;
    if (std::string cd = Env("KORVA_CDROM"); !cd.empty()) {
        s.drives.drives['Q'] = fs::absolute(cd);
        s.drives.kinds['Q'] = DriveKind::CdRom;
    }
    s.drives.writableFolders.push_back(ProgramPath(argv0).parent_path());
    s.launcherFolder = LauncherFolder();
    s.registryFile = root / "registry.txt";
    s.soundCardFile = root / "sound_card.txt";
    s.lockFolder =
        Env("KORVA_LOCK_DIR").empty() ? DefaultLockFolder() : fs::path(Env("KORVA_LOCK_DIR"));

    FileNamespace names;
    MapDriveTable(names, s.drives);
    auto windowsPath = names.ToWindows(ProgramPath(argv0));
    if (!windowsPath)
        return std::nullopt;
    s.modulePath = *windowsPath;
    return s;
}

// A start-up that failed without its .cfg ran on the built-in defaults: say
// which file was looked for, and where, so a player can put it there.
void NoteMissingConfig(const Engine& e) {
    const std::string& cfg = e.paths.configFile;
    const std::size_t slash = FindLastBackslash(cfg);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = Cp932ToUtf8(cfg.substr(nameStart));
    std::string folder = Cp932ToUtf8(cfg.substr(0, nameStart));
    if (auto host = e.host.Files().ToHost(cfg, true))
        folder = host->parent_path().string();
    std::cerr << "[run] start-up failed without a configuration file: " << name
              << " was looked for in " << folder << " and the built-in defaults were used\n";
}

// One run of the engine on the host; the process exit status.
int RunEngine(Host& host, const ProgramProfile& profile) {
    auto engine = std::make_unique<Engine>(host, profile);
    int code = WinMain(*engine);
    if (engine->app.startupFailed && !engine->paths.configRead && !engine->paths.configFile.empty())
        NoteMissingConfig(*engine);
    return code;
}

int RunHeadless(const ProgramProfile& profile, const HostSettings& s) {
    HeadlessOptions o;
    o.modulePath = s.modulePath;
    o.drives = s.drives.drives;
    o.driveKinds = s.drives.kinds;
    o.writableFolders = s.drives.writableFolders;
    o.registryFile = s.registryFile;
    o.soundCardFile = s.soundCardFile;
    o.lockFolder = s.lockFolder;
    o.launcherFolder = s.launcherFolder;
    o.runSelfRemoval = true;
    o.echoBoxes = true;
    o.echoDebug = true;
    if (std::string max = Env("KORVA_MAX_MS"); !max.empty())
        o.maxMillis = static_cast<std::uint32_t>(std::strtoul(max.c_str(), nullptr, 10));
    if (std::string answers = Env("KORVA_ANSWERS"); !answers.empty()) {
        auto text = ReadWhole(answers);
        if (!text) {
            std::cerr << "cannot read the answers file " << answers << "\n";
            return kExitFailure;
        }
        o.replies = ParseReplies(*text);
    }
    if (std::string input = Env("KORVA_INPUT"); !input.empty()) {
        auto text = ReadWhole(input);
        std::string error = "cannot be read";
        auto events = text ? ParseInputScript(*text, error) : std::nullopt;
        if (!events) {
            std::cerr << "the input file " << input << ": " << error << "\n";
            return kExitFailure;
        }
        o.input = std::move(*events);
    }
    if (std::string audio = Env("KORVA_AUDIO_OUT"); !audio.empty())
        o.audioOut = audio;
    const std::uint32_t maxMillis = o.maxMillis;
    HeadlessHost host(std::move(o));
    int code = RunEngine(host, profile);
    if (host.TimedOut())
        std::cerr << "[run] the virtual time bound of " << maxMillis
                  << " ms was reached: the program was closed from outside\n";
    if (!host.FinishAudio())
        std::cerr << "cannot write the audio file " << Env("KORVA_AUDIO_OUT") << "\n";
    if (std::string shot = Env("KORVA_SCREENSHOT"); !shot.empty()) {
        const Framebuffer* fb = host.MainWindowPixels();
        if (!fb || !WriteFramebufferBmp(*fb, shot))
            std::cerr << "cannot write the screenshot " << shot << "\n";
    }
    return code;
}

} // namespace

int RunProgram(const ProgramProfile& profile, int argc, char** argv) {
    // Started as the helper that removes a program after it has ended.
    if (auto code = RunSelfRemovalHelperIfAsked(argc, argv))
        return *code;
    const char* argv0 = argc > 0 ? argv[0] : nullptr;
    std::string platform = Env("KORVA_PLATFORM");
    bool headless = platform == "headless";
    bool desktop = platform.empty() || platform == "desktop";
#ifndef KORVA_HAVE_DESKTOP
    desktop = false;
#endif
    if (!headless && !desktop) {
        std::cerr << "unknown KORVA_PLATFORM '" << platform << "' (use headless or desktop)\n";
        return kExitFailure;
    }
#ifdef KORVA_HAVE_DESKTOP
    // Without a display nothing else is done: no folder is made, no lock taken.
    std::unique_ptr<SdlSession> sdl;
    if (desktop && !(sdl = SdlSession::Start()))
        return kExitFailure;
#endif
    auto settings = Settings(argv0);
    if (!settings) {
        std::cerr << "the program's own path cannot be named as a Windows path\n";
        return kExitFailure;
    }
    if (headless)
        return RunHeadless(profile, *settings);
#ifdef KORVA_HAVE_DESKTOP
    DesktopOptions o;
    o.modulePath = settings->modulePath;
    o.drives = settings->drives.drives;
    o.driveKinds = settings->drives.kinds;
    o.writableFolders = settings->drives.writableFolders;
    o.registryFile = settings->registryFile;
    o.soundCardFile = settings->soundCardFile;
    o.lockFolder = settings->lockFolder;
    o.launcherFolder = settings->launcherFolder;
    DesktopHost host(std::move(o), std::move(sdl));
    return RunEngine(host, profile);
#else
    return kExitFailure;
#endif
}

} // namespace korva
