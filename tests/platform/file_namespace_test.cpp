#include "platform/file_namespace.h"

#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace korva {
namespace {

namespace fs = std::filesystem;

class FileNamespaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ =
            fs::temp_directory_path() / ("korva-ns-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root_ / "c" / "Game" / "Save");
        fs::create_directories(root_ / "d");
        Touch("c/Game/Script.so4", "script");
        Touch("c/top.txt", "top");
        ns_.MapDrive('c', root_ / "c");
        ns_.MapDrive('D', root_ / "d");
        ASSERT_TRUE(ns_.SetCurrentDirectory("C:\\GAME"));
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root_ / "c" / "Game" / "ro.dat", fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    void Touch(const std::string& rel, const std::string& content) {
        std::ofstream(root_ / fs::path(rel), std::ios::binary) << content;
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A Windows path written in UTF-8, as the engine holds it (Shift-JIS).
    static std::string W(const std::string& utf8) { return Utf8ToCp932(utf8); }

    fs::path root_;
    FileNamespace ns_;
};

TEST_F(FileNamespaceTest, MapsWindowsPathsToHostPaths) {
    const fs::path c = root_ / "c";
    struct Case {
        std::string win;
        bool forCreate;
        std::optional<fs::path> host;
    };
    const std::vector<Case> cases = {
        // Each component found without regard to case, either separator.
        {"C:\\GAME\\SCRIPT.SO4", false, c / "Game" / "Script.so4"},
        {"c:/game/script.SO4", false, c / "Game" / "Script.so4"},
        // Relative to the current directory, and "\" relative to its drive.
        {"SCRIPT.SO4", false, c / "Game" / "Script.so4"},
        {"C:script.so4", false, c / "Game" / "Script.so4"},
        {"\\TOP.TXT", false, c / "top.txt"},
        // "." and ".."; ".." never climbs above the drive's folder.
        {"C:\\GAME\\.\\SAVE\\..\\SCRIPT.SO4", false, c / "Game" / "Script.so4"},
        {"..\\..\\..\\TOP.TXT", false, c / "top.txt"},
        {"C:\\GAME", false, c / "Game"},
        // Missing files: only the last component may be missing, for creation.
        {"C:\\GAME\\NEW.DAT", false, std::nullopt},
        {"C:\\GAME\\NEW.DAT", true, c / "Game" / "NEW.DAT"},
        {"C:\\GAME\\SAVE\\SAVE1.DAT", true, c / "Game" / "Save" / "SAVE1.DAT"},
        {"C:\\NOPE\\SAVE1.DAT", true, std::nullopt},
        // A mapped second drive, an unmapped one, and names the system refuses.
        {"D:\\X.DAT", true, root_ / "d" / "X.DAT"},
        {"E:\\X.DAT", true, std::nullopt},
        {"C:\\GAME\\A?B", true, std::nullopt},
        {"\\\\server\\share\\x", true, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.win);
        EXPECT_EQ(ns_.ToHost(k.win, k.forCreate), k.host);
    }
}

TEST_F(FileNamespaceTest, TrailByteBackslashStaysInsideItsCharacter) {
    // "表" is 0x95 0x5C: its trail byte is no separator, and the ASCII folding
    // of the rest of the path does not touch it.
    fs::create_directories(root_ / "c" / "表");
    Touch("c/表/Data.bin", "x");
    std::string win = W("C:\\表\\DATA.BIN");
    ASSERT_EQ(win.substr(3, 2), "\x95\x5C");
    EXPECT_EQ(ns_.ToHost(win, false), root_ / "c" / "表" / "Data.bin");
    // A new Japanese name is created in UTF-8 on the host.
    EXPECT_EQ(ns_.ToHost(W("C:\\表\\セーブ.DAT"), true), root_ / "c" / "表" / "セーブ.DAT");
}

TEST_F(FileNamespaceTest, ToWindowsUsesTheClosestDrive) {
    ns_.MapDrive('G', root_ / "c" / "Game");
    EXPECT_EQ(ns_.ToWindows(root_ / "c" / "Game" / "KORVA.EXE"), "G:\\KORVA.EXE");
    EXPECT_EQ(ns_.ToWindows(root_ / "c" / "x" / ".." / "top.txt"), "C:\\top.txt");
    EXPECT_EQ(ns_.ToWindows(root_ / "d"), "D:\\");
    EXPECT_EQ(ns_.ToWindows(fs::temp_directory_path() / "elsewhere"), std::nullopt);
}

TEST_F(FileNamespaceTest, CurrentDirectoryOnlyMovesToExistingFolders) {
    EXPECT_EQ(ns_.CurrentDirectory(), "C:\\GAME");
    EXPECT_FALSE(ns_.SetCurrentDirectory("C:\\GAME\\NOPE"));
    EXPECT_FALSE(ns_.SetCurrentDirectory("C:\\GAME\\SCRIPT.SO4"));
    EXPECT_EQ(ns_.CurrentDirectory(), "C:\\GAME");
    EXPECT_TRUE(ns_.SetCurrentDirectory("SAVE"));
    EXPECT_EQ(ns_.CurrentDirectory(), "C:\\GAME\\SAVE");
    EXPECT_TRUE(ns_.SetCurrentDirectory("D:\\"));
    EXPECT_EQ(ns_.CurrentDirectory(), "D:\\");
}

TEST(WildcardMatchTest, FollowsTheSystemsRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const std::vector<Case> cases = {
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".", true},
        {"*", "..", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "a.b.txt", true},
        {"SAVE?.DAT", "save1.dat", true},
        {"SAVE?.DAT", "SAVE.DAT", true}, // "?" also matches nothing before a dot
        {"SAVE?.DAT", "SAVE12.DAT", false},
        {"*.", "README", true},
        {"*.", "a.txt", false},
        {"DATA.*", "DATA", true},
        {"DATA.*", "DATA.BIN", true},
        {"DATA.*", "DATAX", false},
        {"a*c", "abbbc", true},
        {"a*c", "abcd", false},
        // Double-byte characters are units, their trail bytes never fold:
        // "ａ" is 0x82 0x81, "Ａ" 0x82 0x60; "ソ" 0x83 0x5C.
        {"\x82\x81", "\x82\x60", false},
        {"?.DAT", "\x83\x5C.dat", true},
        {"\x83\x5C*", "\x83\x5C\x83\x74\x83\x67", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
    }
}

TEST_F(FileNamespaceTest, ListGivesFindDataWithDotEntriesBelowTheRoot) {
    Touch("c/Game/b.DAT", "12345");
    Touch("c/Game/ro.dat", "1");
    fs::permissions(root_ / "c" / "Game" / "ro.dat", fs::perms::owner_read);
    std::vector<FindData> all = ns_.List("C:\\GAME\\*.*");
    std::vector<std::string> names;
    for (const FindData& d : all)
        names.push_back(d.fileName);
    EXPECT_EQ(names,
              (std::vector<std::string>{".", "..", "b.DAT", "ro.dat", "Save", "Script.so4"}));
    EXPECT_EQ(all[0].attributes, kAttrDirectory);
    EXPECT_EQ(all[2].attributes, kAttrArchive);
    EXPECT_EQ(all[2].sizeLow, 5u);
    EXPECT_EQ(all[3].attributes, kAttrArchive | kAttrReadOnly);
    EXPECT_EQ(all[4].attributes, kAttrDirectory);
    EXPECT_GT(all[2].writeTime, 116444736000000000ULL); // after 1970

    EXPECT_EQ(ns_.List("*.DAT").size(), 2u);
    EXPECT_EQ(ns_.List("C:\\*.*").size(), 2u); // the root: Game and top.txt, no dot entries
    EXPECT_TRUE(ns_.List("C:\\GAME\\*.XYZ").empty());
    EXPECT_TRUE(ns_.List("C:\\NOPE\\*.*").empty());
}

TEST_F(FileNamespaceTest, ReplacementLeavesTheOldFileUntilCommitted) {
    Touch("c/Game/save.dat", "old");
    const fs::path target = root_ / "c" / "Game" / "save.dat";
    {
        ReplacementFile f = ns_.CreateReplacement("SAVE.DAT");
        ASSERT_TRUE(f.IsOpen());
        std::uint32_t written = 0;
        ASSERT_TRUE(f.File().Write("new!", 4, written));
        EXPECT_EQ(Read(target), "old");
        f.Discard();
    }
    EXPECT_EQ(Read(target), "old");
    ReplacementFile f = ns_.CreateReplacement("SAVE.DAT");
    std::uint32_t written = 0;
    ASSERT_TRUE(f.File().Write("new!", 4, written));
    EXPECT_TRUE(f.Commit());
    EXPECT_EQ(Read(target), "new!");
    // No temporary file is left behind.
    EXPECT_EQ(ns_.List("C:\\GAME\\SAVE.DAT*").size(), 1u);
    // A folder is neither opened for reading nor replaced.
    EXPECT_FALSE(ns_.OpenRead("C:\\GAME\\SAVE").IsOpen());
    EXPECT_FALSE(ns_.CreateReplacement("C:\\GAME\\SAVE").IsOpen());
}

} // namespace
} // namespace korva
