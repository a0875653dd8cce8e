#include "platform/process.h"

#include "platform/cp932.h"
#include "platform/file_namespace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace korva {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() /
                ("korva-proc-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root_ / "c" / "Game" / "Sub");
        fs::create_directories(root_ / "c" / "Work");
        Program("c/Game/Peltan.exe");
        Program("c/Game/Sub/tool");
        std::ofstream(root_ / "c" / "Game" / "readme.txt") << "not a program";
        files_.MapDrive('C', root_ / "c");
        ASSERT_TRUE(files_.SetCurrentDirectory("C:\\GAME"));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Program(const std::string& rel) {
        fs::path p = root_ / fs::path(rel);
        std::ofstream(p) << "#!/bin/true\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    static std::string W(const std::string& utf8) { return Utf8ToCp932(utf8); }

    fs::path root_;
    FileNamespace files_;
};

TEST_F(ProcessTest, ResolvesTheProgramAndTheWorkingDirectory) {
    const fs::path game = root_ / "c" / "Game";
    const fs::path work = root_ / "c" / "Work";
    struct Case {
        std::string commandLine;
        std::string workDir;
        std::optional<fs::path> program; // none: the plan fails
        fs::path directory;
    };
    const std::vector<Case> cases = {
        // A Windows path, found without regard to case.
        {"C:\\GAME\\PELTAN.EXE /w1", "C:\\WORK", game / "Peltan.exe", work},
        // A bare name is looked up in the working directory first.
        {"peltan.exe", "C:\\GAME", game / "Peltan.exe", game},
        // A name without an extension is tried with ".EXE" too.
        {"PELTAN", "C:\\GAME", game / "Peltan.exe", game},
        // A relative path with a folder is relative to the current directory.
        {"Sub\\tool", "C:\\WORK", game / "Sub" / "tool", work},
        // No working directory: the current one.
        {"\"C:\\GAME\\PELTAN.EXE\"", "", game / "Peltan.exe", game},
        // Not runnable, missing, or nowhere to run.
        {"C:\\GAME\\README.TXT", "C:\\GAME", std::nullopt, {}},
        {"nothing.exe", "C:\\GAME", std::nullopt, {}},
        {"peltan.exe", "C:\\WORK", std::nullopt, {}},
        {"C:\\GAME\\PELTAN.EXE", "C:\\NOPE", std::nullopt, {}},
        {"", "C:\\GAME", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine + " in " + c.workDir);
        auto plan = PlanWindowsCommandLine(files_, c.commandLine, c.workDir);
        ASSERT_EQ(plan.has_value(), c.program.has_value());
        if (!plan)
            continue;
        EXPECT_EQ(plan->program, *c.program);
        EXPECT_EQ(plan->directory, c.directory);
        ASSERT_FALSE(plan->argv.empty());
        // The child is told the host path it runs from, so that a program of
        // this runtime finds its own files.
        EXPECT_EQ(plan->argv[0], c.program->string());
    }
}

TEST_F(ProcessTest, ArgumentsFollowTheWindowsRulesAndBecomeUtf8) {
    auto plan = PlanWindowsCommandLine(
        files_, W("C:\\GAME\\PELTAN.EXE \"セーブ データ\" /d表示 a\\\"b"), "C:\\WORK");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->argv,
              (std::vector<std::string>{plan->argv[0], "セーブ データ", "/d表示", "a\"b"}));
}

TEST_F(ProcessTest, SpawnsWithoutAShellInTheMappedDirectory) {
    // A host program from PATH, a Shift-JIS file name as its argument: the
    // file appears in the working directory under its UTF-8 name.
    auto plan = PlanWindowsCommandLine(files_, W("touch 印.txt \"$HOME;x\""), "C:\\WORK");
    ASSERT_TRUE(plan);
    auto pid = SpawnProcess(*plan);
    ASSERT_TRUE(pid);
    int status = 0;
    ASSERT_EQ(waitpid(*pid, &status, 0), *pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(root_ / "c" / "Work" / "印.txt"));
    // No shell expanded or split the second argument.
    EXPECT_TRUE(fs::exists(root_ / "c" / "Work" / "$HOME;x"));
    ReapEndedChildren();

    EXPECT_FALSE(SpawnWindowsCommandLine(files_, "nothing.exe", "C:\\WORK"));
}

} // namespace
} // namespace korva
