/*
 * Checks a registry kept in a text file: its exact format, how names compare, and what reaches the
 * disk when a write succeeds, fails or competes with another. Most tests change the file through
 * one store and then open a second one on the same path, so that the answer comes from the file
 * and not from memory. Stores on one file share nothing but that file, and each is expected to
 * pick up the other's changes at its next call. Failures are provoked from outside, by blocking
 * the temporary file, or from inside, by an injected failure.
 */
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korva {
namespace {

namespace fs = std::filesystem;

// Copies the text byte for byte. A bare literal ends at its first zero byte, so data that holds
// one is passed as a std::string with an explicit length.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Binary mode keeps the bytes as they are on disk, which the comparisons with the pinned text rely
// on. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Gives each test a folder of its own. The registry file does not exist at first, so a store
// opened on it starts empty.
class RegistryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korva-reg-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so pattern holds the real folder
        // name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "registry.txt";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path file_;
};

// Pins the file byte for byte, since files already written must stay readable. The value under
// root 80000000 is set last but comes first in the file. A space becomes %20 and empty data
// becomes "-". The default value, whose name is empty, is written as a bare "@", so a value really
// named "@" has to be written as %40.
TEST_F(RegistryStoreTest, PinsTheTextFormat) {
    RegistryStore store(file_);
    ASSERT_TRUE(store.CreateKey(kHkeyCurrentUser, "Software\\Vorda Soft"));
    ASSERT_TRUE(store.SetValue(kHkeyCurrentUser, "Software\\Vorda Soft", "Path", kRegSz,
                               Bytes(std::string("C:\\\0", 4))));
    ASSERT_TRUE(store.SetValue(kHkeyCurrentUser, "Software\\Vorda Soft", "", kRegBinary, {}));
    ASSERT_TRUE(store.SetValue(kHkeyClassesRoot, "", "@", 7, Bytes("\x83\x5C")));
    EXPECT_EQ(ReadFile(file_), "korva-registry 1\n"
                               "value 80000000 \\ %40 7 835c\n"
                               "key 80000001 \\Software\n"
                               "key 80000001 \\Software\\Vorda%20Soft\n"
                               "value 80000001 \\Software\\Vorda%20Soft Path 1 433a5c00\n"
                               "value 80000001 \\Software\\Vorda%20Soft @ 3 -\n");
}

// Names that the text format has to escape come back byte for byte from a
// store that loads the file afresh.
TEST_F(RegistryStoreTest, OddNamesAndDataSurviveAReload) {
    struct Case {
        std::string key, name;
        std::uint32_t type;
        std::string data;
    };
    // The explicit lengths keep zero bytes in the data: the last row holds the four bytes 00 FF 0A
    // 20, among them a line feed that would break a line if it were written raw. In the fourth row
    // the second byte of a double-byte character is 0x5C, the same code as a backslash.
    const std::vector<Case> cases = {
        {"Software\\Vorda", "", kRegSz, std::string("\0", 1)},           // default value
        {"Software\\Vorda", "@", kRegDword, std::string("\1\0\0\0", 4)}, // the marker itself
        {"Software\\Vorda", "100% done", kRegBinary, ""},                // empty data
        {"Software\\\x83\x5C\x83\x74\x83\x67", "\x96\xBC\x91\x4F", kRegSz, "\x83\x5C"},
        {"", "AtRoot", 42, std::string("\0\xFF\n ", 4)}, // unknown type kept
    };
    {
        RegistryStore writer(file_);
        for (const Case& c : cases) {
            ASSERT_TRUE(writer.CreateKey(kHkeyLocalMachine, c.key));
            ASSERT_TRUE(writer.SetValue(kHkeyLocalMachine, c.key, c.name, c.type, Bytes(c.data)));
        }
    }
    // The writer is gone by now, so whatever the reader finds was loaded from the file.
    RegistryStore reader(file_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = reader.QueryValue(kHkeyLocalMachine, c.key, c.name);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->name, c.name);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, Bytes(c.data));
    }
    // An empty log means that the reader accepted each line the writer produced.
    EXPECT_TRUE(reader.LoadLog().empty());
}

// Only the ASCII letters fold. Folding single bytes above 0x7F, or the second byte of a
// double-byte character, would make two different names equal.
TEST_F(RegistryStoreTest, NamesCompareWithoutAsciiCaseOnly) {
    RegistryStore store(file_);
    // "\x82\x60" is a full-width A, "\x82\x81" a full-width a: not folded.
    ASSERT_TRUE(
        store.SetValue(kHkeyCurrentUser, "Software\\Vorda\\\x82\x60", "Path", kRegSz, Bytes("x")));
    EXPECT_TRUE(store.OpenKey(kHkeyCurrentUser, "SOFTWARE\\vorda\\\x82\x60"));
    EXPECT_TRUE(store.QueryValue(kHkeyCurrentUser, "software\\VORDA\\\x82\x60", "PATH"));
    EXPECT_FALSE(store.OpenKey(kHkeyCurrentUser, "Software\\Vorda\\\x82\x81"));
    // The same path under another root is a different key.
    EXPECT_FALSE(store.OpenKey(kHkeyLocalMachine, "Software\\Vorda"));
    // Setting through another spelling replaces the value, keeping its first name.
    ASSERT_TRUE(
        store.SetValue(kHkeyCurrentUser, "software\\vorda\\\x82\x60", "path", kRegSz, Bytes("y")));
    auto value = store.QueryValue(kHkeyCurrentUser, "Software\\Vorda\\\x82\x60", "Path");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->name, "Path");
    EXPECT_EQ(value->data, Bytes("y"));
}

TEST_F(RegistryStoreTest, DeleteKeyTakesTheWholeSubtree) {
    RegistryStore store(file_);
    // No key is created beforehand: SetValue makes the missing keys of the path itself.
    ASSERT_TRUE(store.SetValue(kHkeyCurrentUser, "Software\\Vorda\\Game\\Saves", "Last", kRegSz,
                               Bytes("1")));
    ASSERT_TRUE(store.SetValue(kHkeyCurrentUser, "Software\\Other", "Keep", kRegSz, Bytes("1")));
    EXPECT_TRUE(store.DeleteKey(kHkeyCurrentUser, "software\\vorda"));
    EXPECT_FALSE(store.OpenKey(kHkeyCurrentUser, "Software\\Vorda\\Game\\Saves"));
    EXPECT_FALSE(store.OpenKey(kHkeyCurrentUser, "Software\\Vorda"));
    EXPECT_TRUE(store.OpenKey(kHkeyCurrentUser, "Software"));
    EXPECT_TRUE(store.QueryValue(kHkeyCurrentUser, "Software\\Other", "Keep"));
    EXPECT_FALSE(store.DeleteKey(kHkeyCurrentUser, "Software\\Vorda")); // already gone
    // An empty path names the root itself, which cannot be deleted.
    EXPECT_FALSE(store.DeleteKey(kHkeyCurrentUser, ""));                // the root stays
    EXPECT_FALSE(store.DeleteValue(kHkeyCurrentUser, "Software\\Other", "Missing"));
    EXPECT_TRUE(store.DeleteValue(kHkeyCurrentUser, "Software\\Other", "KEEP"));
    EXPECT_FALSE(store.QueryValue(kHkeyCurrentUser, "Software\\Other", "Keep"));

    // A fresh store shows that the deletion reached the file and took nothing beside the subtree.
    RegistryStore fresh(file_);
    EXPECT_FALSE(fresh.OpenKey(kHkeyCurrentUser, "Software\\Vorda"));
    EXPECT_TRUE(fresh.OpenKey(kHkeyCurrentUser, "Software\\Other"));
}

// Six calls leave four records. Creating an existing key changes nothing and is not recorded,
// though it succeeds, and neither is the failed deletion. Creating "A\B" makes two keys but gives
// one record with the full path.
TEST_F(RegistryStoreTest, RecordsEverySuccessfulWrite) {
    RegistryStore store(file_);
    ASSERT_TRUE(store.CreateKey(kHkeyCurrentUser, "A\\B"));
    ASSERT_TRUE(store.CreateKey(kHkeyCurrentUser, "a\\b")); // exists: nothing written
    ASSERT_TRUE(store.SetValue(kHkeyCurrentUser, "A\\B", "V", kRegDword, Bytes("\1\2\3\4")));
    ASSERT_FALSE(store.DeleteValue(kHkeyCurrentUser, "A\\B", "Missing"));
    ASSERT_TRUE(store.DeleteValue(kHkeyCurrentUser, "A\\B", "V"));
    ASSERT_TRUE(store.DeleteKey(kHkeyCurrentUser, "A"));

    using K = RegistryWrite::Kind;
    const auto& w = store.Writes();
    // Stops here on a wrong count, because the checks below index the list.
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].kind, K::CreateKey);
    EXPECT_EQ(w[0].keyPath, "A\\B");
    EXPECT_EQ(w[1].kind, K::SetValue);
    EXPECT_EQ(w[1].root, kHkeyCurrentUser);
    EXPECT_EQ(w[1].valueName, "V");
    EXPECT_EQ(w[1].type, kRegDword);
    EXPECT_EQ(w[1].data, Bytes("\1\2\3\4"));
    EXPECT_EQ(w[2].kind, K::DeleteValue);
    EXPECT_EQ(w[3].kind, K::DeleteKey);
    EXPECT_EQ(w[3].keyPath, "A");
}

// Two programs on one store: each sees the other's writes at its next call,
// also when a write keeps the size of the file.
TEST_F(RegistryStoreTest, TwoStoresOnOneFileSeeEachOthersWrites) {
    RegistryStore korva(file_);
    RegistryStore peltan(file_);
    // From the second round on, a write changes just one byte of data, say from 01000000 to
    // 02000000 in hex, so the file keeps its length and a check of the size alone would miss it.
    for (std::uint8_t round = 0; round < 20; ++round) {
        ASSERT_TRUE(
            korva.SetValue(kHkeyCurrentUser, "Software\\Vorda", "N", kRegDword, {round, 0, 0, 0}));
        auto seen = peltan.QueryValue(kHkeyCurrentUser, "Software\\Vorda", "N");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->data[0], round);
        ASSERT_TRUE(
            peltan.SetValue(kHkeyCurrentUser, "Software\\Vorda", "M", kRegDword, {round, 0, 0, 0}));
        auto back = korva.QueryValue(kHkeyCurrentUser, "Software\\Vorda", "M");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->data[0], round);
    }
    ASSERT_TRUE(peltan.DeleteKey(kHkeyCurrentUser, "Software"));
    EXPECT_FALSE(korva.OpenKey(kHkeyCurrentUser, "Software\\Vorda"));
    // A writer starts from the other's latest state, never from its stale copy.
    ASSERT_TRUE(korva.SetValue(kHkeyCurrentUser, "X", "A", kRegSz, Bytes("1")));
    // B is written by the other store between A and C. If korva wrote C from what it held after A,
    // B would be lost.
    ASSERT_TRUE(peltan.SetValue(kHkeyCurrentUser, "X", "B", kRegSz, Bytes("2")));
    ASSERT_TRUE(korva.SetValue(kHkeyCurrentUser, "X", "C", kRegSz, Bytes("3")));
    RegistryStore fresh(file_);
    for (const char* name : {"A", "B", "C"})
        EXPECT_TRUE(fresh.QueryValue(kHkeyCurrentUser, "X", name)) << name;
}

// Two processes writing at once lose nothing: each write reloads under the
// lock, so neither replaces the file from a stale copy.
TEST_F(RegistryStoreTest, ConcurrentWritersLoseNoValue) {
    constexpr int kEach = 30;
    // The fork comes before either store is opened, so each process opens the file itself and
    // shares no lock or loaded state with the other.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    {
        RegistryStore store(file_);
        bool ok = true;
        // The call stands left of "&& ok", so it runs in each round even after a failure. The
        // names carry the writer's name, child0 to child29 and parent0 to parent29, so no value
        // replaces another.
        for (int i = 0; i < kEach; ++i)
            ok = store.SetValue(kHkeyCurrentUser, "Race", who + std::to_string(i), kRegDword,
                                {1, 0, 0, 0}) &&
                 ok;
        // _exit ends the child at once, without destructors or the rest of the test. A normal
        // return would run TearDown in the child and delete the folder while the parent is still
        // using it.
        if (child == 0)
            ::_exit(ok ? 0 : 1);
        EXPECT_TRUE(ok);
    }
    int status = 0;
    // Waiting for the child first makes sure that its last write is in the file before the file is
    // read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    RegistryStore fresh(file_);
    for (const char* name : {"child", "parent"})
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(fresh.QueryValue(kHkeyCurrentUser, "Race", name + std::to_string(i)))
                << name << i;
}

// A line that does not read is skipped and logged, and loading goes on with the next one. A
// carriage return before the line feed and a missing final line feed are both accepted.
TEST_F(RegistryStoreTest, DamagedFileLoadsItsGoodLines) {
    std::string text = "korva-registry 1\n"
                       "value 80000001 \\Good A 1 4100\n"
                       "value 80000001 \\Bad B 1 410\n"  // odd hex
                       "value 80000001 \\Bad C 1 zz\n"   // not hex
                       "value 80000001 \\Bad%4 D 1 41\n" // cut escape
                       "value 8000000100 \\Bad E 1 41\n" // root too long
                       "value 80000001 Bad F 1 41\n"     // no leading backslash
                       "value 80000001 \\Bad G 99999999999 41\n"
                       "value 80000001 \\Bad  1 41\n" // empty name field
                       "key 80000001\n"               // cut line
                       "frobnicate\n"
                       "\n"
                       "# a comment\n"
                       "key 80000001 \\Good\\Empty\r\n"
                       "value 80000001 \\Good Z 4 01000000\n";
    // The length is explicit because the text starts with a zero byte, at which a plain literal
    // would end.
    text += std::string("\0\xFF\x83 value\n", 10);
    text += "key 80000001 \\Good\\Tail"; // no final line feed
    WriteFile(file_, text);

    RegistryStore store(file_);
    auto a = store.QueryValue(kHkeyCurrentUser, "Good", "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->data, Bytes(std::string("A\0", 2)));
    EXPECT_TRUE(store.QueryValue(kHkeyCurrentUser, "Good", "Z"));
    EXPECT_TRUE(store.OpenKey(kHkeyCurrentUser, "Good\\Empty"));
    EXPECT_TRUE(store.OpenKey(kHkeyCurrentUser, "Good\\Tail"));
    EXPECT_FALSE(store.OpenKey(kHkeyCurrentUser, "Bad"));
    // Nine bad lines in the literal and the binary one make ten. The blank line and the comment
    // are skipped without an entry.
    EXPECT_EQ(store.LoadLog().size(), 10u);

    // The next write leaves a clean file behind.
    ASSERT_TRUE(store.SetValue(kHkeyCurrentUser, "Good", "A", kRegSz, Bytes("B")));
    RegistryStore fresh(file_);
    EXPECT_TRUE(fresh.QueryValue(kHkeyCurrentUser, "Good", "Z"));
    EXPECT_TRUE(fresh.LoadLog().empty());
}

// Both cases block the temporary file that a write goes through, one when it is opened and one
// when it is filled. The old file and the values in memory must both survive.
TEST_F(RegistryStoreTest, FailedWriteLeavesTheOldFile) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*spoil)(const fs::path& temp);
    };
    const Case cases[] = {
        {"the temporary name is a folder", [](const fs::path& t) { fs::create_directory(t); }},
        {"the temporary file fills the device",
         [](const fs::path& t) { fs::create_symlink("/dev/full", t); }},
    };
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so nothing left by the one before can block its
        // first write.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        RegistryStore store(file_);
        ASSERT_TRUE(store.SetValue(kHkeyCurrentUser, "K", "V", kRegSz, Bytes("old")));
        const std::string before = ReadFile(file_);
        fs::path temp = file_;
        // Appends to the file name without a separator, giving registry.txt.tmp. This must be the
        // name the store uses, or the obstacle would not be in its way.
        temp += ".tmp";
        c.spoil(temp);

        EXPECT_FALSE(store.SetValue(kHkeyCurrentUser, "K", "V", kRegSz, Bytes("new")));
        // symlink_status looks at the link itself and not at its target. The obstacle is put back
        // if the failed SetValue removed it, so that DeleteKey meets it too.
        if (!fs::exists(fs::symlink_status(temp)))
            c.spoil(temp); // a failed write removes its temporary file
        EXPECT_FALSE(store.DeleteKey(kHkeyCurrentUser, "K"));
        EXPECT_EQ(ReadFile(file_), before);
        // The store must answer with the old value as well, so a failed write is not kept in
        // memory.
        auto value = store.QueryValue(kHkeyCurrentUser, "K", "V");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->data, Bytes("old"));
        // Just the first SetValue is recorded, not the two failed calls.
        EXPECT_EQ(store.Writes().size(), 1u);
    }
}

// The failure waits for the operation it names: CreateKey passes, the next SetValue fails and uses
// it up, and the same call then succeeds.
TEST_F(RegistryStoreTest, InjectedFailureFailsTheNamedCallOnce) {
    RegistryStore store(file_);
    store.InjectFailure(RegistryOp::SetValue);
    EXPECT_TRUE(store.CreateKey(kHkeyCurrentUser, "K"));
    EXPECT_FALSE(store.SetValue(kHkeyCurrentUser, "K", "V", kRegSz, Bytes("1")));
    EXPECT_TRUE(store.SetValue(kHkeyCurrentUser, "K", "V", kRegSz, Bytes("1")));
}

TEST(RegistryStoreMemoryTest, EmptyPathKeepsTheStoreInMemory) {
    RegistryStore store{fs::path()};
    ASSERT_TRUE(store.SetValue(kHkeyCurrentUser, "K", "V", kRegSz, Bytes("1")));
    EXPECT_TRUE(store.QueryValue(kHkeyCurrentUser, "K", "V"));
    EXPECT_TRUE(store.DeleteKey(kHkeyCurrentUser, "K"));
    // Suffixes added to an empty path would give the bare names ".lock" and ".tmp" in the current
    // directory, so neither may appear there.
    EXPECT_FALSE(fs::exists(".lock"));
    EXPECT_FALSE(fs::exists(".tmp"));
}

} // namespace
} // namespace korva
