// The helper that removes a program after it has ended: it waits for the
// program, removes the program's link (never what it points to) and its
// folder only when that is empty, and touches nothing that changed.
#include "platform/self_removal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace korva {
namespace {

namespace fs = std::filesystem;

class SelfRemovalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("korva-rm-" + std::to_string(rd()));
        fs::create_directories(root_ / "game");
        fs::create_directories(root_ / "build");
        std::ofstream(root_ / "build" / "korva") << "the runtime";
        fs::create_symlink(root_ / "build" / "korva", root_ / "game" / "KORVA");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A process standing for the program: it ends when the test closes its
    // pipe.
    pid_t StartProgram(int& release) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[1]);
            char c;
            while (read(fds[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(fds[0]);
        release = fds[1];
        return pid;
    }

    // Runs the removal for `plan` in a process of its own while the program
    // runs, then ends the program; the helper's exit code.
    int RemoveAfter(SelfRemovalPlan plan, const std::function<void()>& meanwhile = {}) {
        int release = -1;
        pid_t program = StartProgram(release);
        plan.waitFor = program;
        pid_t helper = fork();
        if (helper == 0) {
            close(release); // only the test ends the program
            _exit(RunSelfRemoval(plan));
        }
        // Nothing is removed while the program runs.
        EXPECT_TRUE(fs::exists(fs::symlink_status(root_ / "game" / "KORVA")));
        if (meanwhile)
            meanwhile();
        close(release);
        int status = 0;
        waitpid(program, &status, 0);
        waitpid(helper, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    SelfRemovalPlan Plan() {
        SelfRemovalRequest request;
        request.program = root_ / "game" / "KORVA";
        request.folder = root_ / "game";
        auto plan = PlanSelfRemoval(request);
        EXPECT_TRUE(plan);
        return plan.value_or(SelfRemovalPlan{});
    }

    fs::path root_;
};

TEST_F(SelfRemovalTest, RemovesTheLinkAndItsEmptiedFolderAfterTheProgramEnds) {
    EXPECT_EQ(RemoveAfter(Plan()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "game" / "KORVA")));
    EXPECT_FALSE(fs::exists(root_ / "game"));
    EXPECT_TRUE(fs::exists(root_ / "build" / "korva")); // what the link pointed to stays
}

TEST_F(SelfRemovalTest, LeavesAFolderThatStillHasAFile) {
    std::ofstream(root_ / "game" / "SAVE.DAT") << "save";
    EXPECT_EQ(RemoveAfter(Plan()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "game" / "KORVA")));
    EXPECT_TRUE(fs::exists(root_ / "game" / "SAVE.DAT"));
}

TEST_F(SelfRemovalTest, AFileThatChangedMeanwhileIsNotRemoved) {
    SelfRemovalPlan plan = Plan();
    fs::path other = root_ / "game" / "KORVA";
    EXPECT_EQ(RemoveAfter(plan,
                          [&] {
                              // Another file took the program's name.
                              fs::remove(other);
                              std::ofstream(other) << "someone else's";
                          }),
              1);
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(root_ / "game"));
}

TEST_F(SelfRemovalTest, TheHelperCommandLineRoundTripsAndRefusesOthers) {
    SelfRemovalPlan plan = Plan();
    plan.batch = root_ / "Tolvu.bat";
    std::vector<std::string> args = SelfRemovalArguments(plan);
    auto back = ParseSelfRemovalArguments(args);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->program, plan.program);
    EXPECT_EQ(back->folder, plan.folder);
    EXPECT_EQ(back->batch, plan.batch);
    EXPECT_EQ(back->programIno, plan.programIno);
    EXPECT_EQ(back->folderIno, plan.folderIno);
    EXPECT_FALSE(back->removeOwnCopy);
    auto broken = args;
    broken[1] = "/drelative/path";
    EXPECT_FALSE(ParseSelfRemovalArguments(broken));
    broken = args;
    broken[0] = "/w0";
    EXPECT_FALSE(ParseSelfRemovalArguments(broken));
    broken = args;
    broken.pop_back();
    EXPECT_FALSE(ParseSelfRemovalArguments(broken));
}

} // namespace
} // namespace korva
