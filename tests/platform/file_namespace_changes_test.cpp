// Changes through the file namespace: what may be written, created and
// removed, and why the rest is refused.
#include "platform/file_namespace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace korva {
namespace {

namespace fs = std::filesystem;

// Fixture with a writable drive C and a remote drive Z, where only the folder host/game takes
// writes. The folder "outside" belongs to no drive, and two links inside C lead to it, one to the
// folder and one to a file, so the tests can tell whether a change escapes through a link.
class NamespaceChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("korva-nsc-" + std::to_string(rd()));
        for (const char* d : {"c/DIR", "host/game", "outside"})
            fs::create_directories(root_ / d);
        std::ofstream(root_ / "outside" / "KEEP.TXT") << "keep";
        fs::create_directory_symlink(root_ / "outside", root_ / "c" / "OUT");
        fs::create_symlink(root_ / "outside" / "KEEP.TXT", root_ / "c" / "KEEP.LNK");
        ns_.MapDrive('C', root_ / "c");
        ns_.MapDrive('Z', root_ / "host", DriveKind::Remote);
        ns_.AllowWritesBelow(root_ / "host" / "game");
        ns_.SetCurrentDirectory("C:\\");
    }
    void TearDown() override {
        // The error code overload keeps a failed cleanup from throwing. remove_all deletes the
        // links themselves and does not follow them.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
    FileNamespace ns_;
};

// Each row asks for a replacement file. "C:\DIR\..\NEW2.TXT" climbs one folder and is still inside
// C, while "C:\..\NEW.TXT" climbs above the root and is refused.
TEST_F(NamespaceChangesTest, ChangesStayInsideWritableDrives) {
    const char* kNoFolder =
        "no host folder: a folder of the path does not exist or its drive is not mapped";
    struct Case {
        const char* path;
        bool allowed;
        const char* reason; // of a refusal
    };
    const Case cases[] = {
        {"C:\\NEW.TXT", true, ""},
        {"C:\\DIR\\..\\NEW2.TXT", true, ""},
        {"C:\\..\\NEW.TXT", false, "the path leaves its drive above the root"},
        {"C:\\OUT\\NEW.TXT", false, "a link leads out of the drive"},
        {"C:\\KEEP.LNK", false, "a link leads out of the drive"},
        {"Z:\\NEW.TXT", false, "the drive is read-only"},
        {"Z:\\game\\SAVE.DAT", true, ""},
        {"Y:\\NEW.TXT", false, kNoFolder},
        {"C:\\NO\\NEW.TXT", false, kNoFolder},
        {"C:\\BAD|NAME", false, kNoFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ReplacementFile f = ns_.CreateReplacement(c.path);
        EXPECT_EQ(f.IsOpen(), c.allowed);
        if (f.IsOpen()) {
            EXPECT_TRUE(f.Commit());
        } else {
            // The refusal is read straight after the call that caused it, since the namespace
            // reports just the last one.
            EXPECT_EQ(ns_.LastWriteRefusal().reason, c.reason);
        }
    }
    EXPECT_EQ(fs::directory_iterator(root_ / "outside")->path().filename(), "KEEP.TXT");
    EXPECT_EQ(ns_.DriveType('C'), kDriveFixed);
    EXPECT_EQ(ns_.DriveType('Z'), kDriveRemote);
    EXPECT_EQ(ns_.DriveType('Q'), kDriveNoRootDir);
    // Bit 0 stands for drive A, so C is bit 2 and Z is bit 25.
    EXPECT_EQ(ns_.DriveMask(), (1u << 2) | (1u << 25));
}

TEST_F(NamespaceChangesTest, RemovingNeverFollowsALinkNorTakesAFullFolder) {
    EXPECT_TRUE(ns_.RemoveFile("C:\\KEEP.LNK"));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "KEEP.TXT"));
    EXPECT_FALSE(ns_.RemoveDirectory("C:\\OUT")); // a link to a folder is no folder here
    EXPECT_FALSE(ns_.RemoveFile("C:\\OUT\\KEEP.TXT"));
    // The file makes DIR non-empty, so removing the folder fails. Once F.TXT is gone the same call
    // succeeds, which shows that the content was the obstacle.
    std::ofstream(root_ / "c" / "DIR" / "F.TXT") << "f";
    EXPECT_FALSE(ns_.RemoveDirectory("C:\\DIR"));
    EXPECT_FALSE(ns_.RemoveFile("C:\\DIR"));
    EXPECT_TRUE(ns_.RemoveFile("C:\\DIR\\F.TXT"));
    EXPECT_TRUE(ns_.RemoveDirectory("C:\\DIR"));
    EXPECT_FALSE(ns_.CreateDirectory("Z:\\NEWDIR"));
    EXPECT_TRUE(ns_.CreateDirectory("C:\\NEWDIR"));
    std::ofstream(root_ / "c" / "A.TXT") << "a";
    std::ofstream(root_ / "c" / "B.TXT") << "b";
    EXPECT_FALSE(ns_.Rename("C:\\A.TXT", "C:\\B.TXT")); // never over an existing name
    EXPECT_TRUE(ns_.Rename("C:\\A.TXT", "C:\\NEWDIR\\A.TXT"));
}

} // namespace
} // namespace korva
