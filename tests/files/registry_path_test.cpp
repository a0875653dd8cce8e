/*
 * Exercises the registry helpers that take one text such as "1:\Software\Vorda\Count" for root,
 * key and value together. A plain table test covers the splitting of such a text; the fixture
 * tests then run the set, get, exists and delete helpers against the host's registry store. That
 * store is the shared state: tests seed it, make its operations fail on demand, and read back raw
 * values or the log of writes. Message boxes are the second thing observed, since a failed
 * operation asks Retry or Cancel while an existence check stays silent. Failures and replies have
 * to be queued before the call that is to meet them.
 */
#include "files/registry_path.h"

#include "platform/cp932.h"
#include "platform/registry_store.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korva {
namespace {

using test::EngineFixture;

// The view carries its own length, so a std::string built with an explicit size keeps its NULs:
// std::string("C:\\GAME\\\0", 9) gives 8 characters and the terminator. A bare literal would end
// at its first NUL.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// The root is 0x80000000 plus the first byte minus '0', with that byte taken as signed: 'x' gives
// 0x80000048, while 0x81 counts as -0x7F and gives 0x7FFFFF51. An empty text acts as a first byte
// of 0. The body starts at index 3, and its last true backslash parts key path from value name.
TEST(SplitRegPathTest, SplitsAtTheLastBackslashOutsideDoubleByteCharacters) {
    struct Case {
        std::string path;
        std::uint32_t root;
        // The body keeps a leading backslash that the key path drops, so both are checked:
        // "2:\\Software\X" has the body "\Software\X" but the key path "Software".
        std::string body, keyPath, valueName;
    };
    const std::vector<Case> cases = {
        {"2:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KORVA.EXE\\Path", 0x80000002,
         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KORVA.EXE\\Path",
         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KORVA.EXE", "Path"},
        // No backslash in the body: a value directly under the root key.
        {"1:\\Volume", 0x80000001, "Volume", "", "Volume"},
        // A trailing backslash names the key's default value.
        {"1:\\Software\\Vorda\\", 0x80000001, "Software\\Vorda\\", "Software\\Vorda", ""},
        // 0x5C as the trail byte of a double-byte character does not split.
        {"1:\\Software\\\x83\x5C\\Name", 0x80000001, "Software\\\x83\x5C\\Name",
         "Software\\\x83\x5C", "Name"},
        {"1:\\\x83\x5C\x83\x74\x83\x67", 0x80000001, "\x83\x5C\x83\x74\x83\x67", "",
         "\x83\x5C\x83\x74\x83\x67"},
        // One leading backslash of the key path is skipped.
        {"2:\\\\Software\\X", 0x80000002, "\\Software\\X", "Software", "X"},
        // Characters 1 and 2 are skipped whatever they are.
        {"0ab\\Key\\V", 0x80000000, "\\Key\\V", "Key", "V"},
        // The root handle follows the first byte, whatever it is.
        {"x:\\V", 0x80000000u + ('x' - '0'), "V", "", "V"},
        {"\x81:\\V", 0x80000000u - 0x7F - 0x30, "V", "", "V"},
        // Too short for a body: no read past the text.
        {"1:", 0x80000001, "", "", ""},
        {"", 0x80000000u - 0x30, "", "", ""},
        // The text ends at its first NUL, as a C string would.
        {std::string("1:\\A\\B\0C\\D", 10), 0x80000001, "A\\B", "A", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RegPath p = SplitRegPath(c.path);
        EXPECT_EQ(p.root, c.root);
        EXPECT_EQ(p.body, c.body);
        EXPECT_EQ(p.keyPath, c.keyPath);
        EXPECT_EQ(p.valueName, c.valueName);
    }
}

class RegistryPathTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        NewEngine();
    }
    // Returns the host's own store by reference, so a failure injected here hits the next matching
    // operation of the helpers under test.
    RegistryStore& Store() { return Host().Registry(); }
    // Reads the store directly, past the path splitting and the Retry prompts, so type and raw
    // bytes can be checked independently of RegGetValue.
    std::optional<RegistryValue> Query(std::uint32_t root, const std::string& key,
                                       const std::string& name) {
        return Store().QueryValue(root, key, name);
    }
};

TEST_F(RegistryPathTest, SettersStoreTypedValuesAndGetReadsThemBack) {
    // The leading 0 and the 0x5C show that binary data is stored by its given size, neither ended
    // at a NUL nor treated as text.
    const std::uint8_t blob[] = {0, 1, 0xFF, 0x5C};
    ASSERT_EQ(RegSetBinary(E(), "1:\\Software\\Vorda\\Blob", blob, sizeof blob), 1);
    ASSERT_EQ(RegSetDword(E(), "1:\\Software\\Vorda\\Count", 0x11223344), 1);
    ASSERT_EQ(RegSetString(E(), "1:\\Software\\Vorda\\Folder", "C:\\GAME\\"), 1);
    // The trailing backslash leaves the value name empty, so this writes the key's default value,
    // looked up below with the name "".
    ASSERT_EQ(RegSetString(E(), "1:\\Software\\Vorda\\", "default"), 1);

    auto blobValue = Query(kHkeyCurrentUser, "Software\\Vorda", "Blob");
    ASSERT_TRUE(blobValue);
    EXPECT_EQ(blobValue->type, kRegBinary);
    EXPECT_EQ(blobValue->data, std::vector<std::uint8_t>(blob, blob + 4));
    auto count = Query(kHkeyCurrentUser, "Software\\Vorda", "Count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->type, kRegDword);
    // A dword is stored low byte first: 0x11223344 becomes 44 33 22 11.
    EXPECT_EQ(count->data, (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11}));
    auto folder = Query(kHkeyCurrentUser, "Software\\Vorda", "Folder");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->type, kRegSz);
    // The stored text includes its terminator, 9 bytes for 8 characters; RegGetValue strips it
    // again.
    EXPECT_EQ(folder->data, Bytes(std::string("C:\\GAME\\\0", 9)));
    EXPECT_TRUE(Query(kHkeyCurrentUser, "Software\\Vorda", ""));

    std::string out;
    ASSERT_EQ(RegGetValue(E(), "1:\\Software\\Vorda\\Folder", out, 260), 1);
    EXPECT_EQ(out, "C:\\GAME\\");
    ASSERT_EQ(RegGetValue(E(), "1:\\Software\\Vorda\\Count", out, 260), 1);
    // A dword comes back as its four raw bytes in the string, not as decimal text.
    EXPECT_EQ(out, "\x44\x33\x22\x11");
    // Key names match without regard to case, so the upper-case path finds the value written under
    // "Software\Vorda".
    ASSERT_EQ(RegGetValue(E(), "1:\\SOFTWARE\\VORDA\\", out, 260), 1);
    EXPECT_EQ(out, "default");
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(RegistryPathTest, EmptyStringIsOneByteOfSz) {
    ASSERT_EQ(RegSetString(E(), "1:\\Software\\Vorda\\Empty", ""), 1);
    const RegistryWrite& w = Store().Writes().back();
    EXPECT_EQ(w.kind, RegistryWrite::Kind::SetValue);
    EXPECT_EQ(w.root, kHkeyCurrentUser);
    EXPECT_EQ(w.keyPath, "Software\\Vorda");
    EXPECT_EQ(w.valueName, "Empty");
    EXPECT_EQ(w.type, kRegSz);
    EXPECT_EQ(w.data, std::vector<std::uint8_t>{0});
}

// Splitting a path leaves the caller's text as it was, so one text serves
// every routine in turn.
TEST_F(RegistryPathTest, OnePathTextServesSetExistsAndGet) {
    const std::string path = "2:\\SOFTWARE\\Vorda\\KORVA\\InstallDir";
    std::string same = path;
    ASSERT_EQ(RegSetString(E(), same, "C:\\GAME\\"), 1);
    EXPECT_EQ(RegPathExists(E(), same), 1);
    std::string out;
    EXPECT_EQ(RegGetValue(E(), same, out, 260), 1);
    EXPECT_EQ(out, "C:\\GAME\\");
    EXPECT_EQ(same, path);
    EXPECT_EQ(RegDeleteEntry(E(), same), 1);
    EXPECT_EQ(RegPathExists(E(), same), 0);
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(RegistryPathTest, ExistsAndDeleteTakeKeysAndValues) {
    ASSERT_EQ(RegSetString(E(), "1:\\Software\\Vorda\\Game\\Saves\\Last", "1"), 1);
    ASSERT_EQ(RegSetString(E(), "1:\\Software\\Vorda\\Path", "C:\\"), 1);
    ASSERT_EQ(RegSetString(E(), "1:\\AtRoot", "x"), 1);

    // Nothing set Game itself; it exists because storing Last created every key on the way to it.
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda\\Game"), 1); // a key
    EXPECT_EQ(RegPathExists(E(), "1:\\software\\vorda\\path"), 1); // a value
    EXPECT_EQ(RegPathExists(E(), "1:\\AtRoot"), 1);
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda\\Missing"), 0);
    EXPECT_EQ(RegPathExists(E(), "1:\\Nowhere\\Missing"), 0);
    EXPECT_EQ(RegPathExists(E(), "2:\\Software\\Vorda\\Path"), 0); // another root

    // A key goes with its whole subtree; a value goes alone.
    EXPECT_EQ(RegDeleteEntry(E(), "1:\\Software\\Vorda\\Game"), 1);
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda\\Game\\Saves\\Last"), 0);
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda\\Path"), 1);
    EXPECT_EQ(RegDeleteEntry(E(), "1:\\Software\\Vorda\\Path"), 1);
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda\\Path"), 0);
    // The key stays even after the Game subtree and the Path value under it are gone.
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda"), 1);
    EXPECT_EQ(RegDeleteEntry(E(), "1:\\AtRoot"), 1);
    EXPECT_EQ(RegPathExists(E(), "1:\\AtRoot"), 0);
    EXPECT_TRUE(Host().Boxes().empty());
}

// A short buffer is no error: the call still gives 1 with what fits. Text reserves one byte for
// the NUL, so capacity 4 turns "ABCDEF" into "ABC"; other types use the full capacity and keep
// their NULs. With capacity 3, "A" plus a double-byte character would be cut after the lead byte
// 0x83, so only "A" remains.
TEST_F(RegistryPathTest, GetCopiesAtMostTheBuffer) {
    struct Case {
        const char* what;
        std::uint32_t type;
        std::string data;
        std::size_t capacity;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"text keeps room for its NUL", kRegSz, std::string("ABCDEF\0", 7), 4, "ABC"},
        {"text stops at its first NUL", kRegSz, std::string("AB\0CD\0", 6), 260, "AB"},
        {"text without a NUL", kRegSz, "ABC", 260, "ABC"},
        {"a double-byte character is not cut", kRegSz, std::string("A\x83\x5C\0", 4), 3, "A"},
        {"binary fills the buffer", kRegBinary, std::string("\1\0\2\0\3", 5), 4,
         std::string("\1\0\2\0", 4)},
        {"another type is bytes too", 7, std::string("a\0b\0\0", 5), 260,
         std::string("a\0b\0\0", 5)},
        {"no buffer", kRegSz, std::string("AB\0", 3), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(
            Store().SetValue(kHkeyCurrentUser, "Software\\Vorda", "V", c.type, Bytes(c.data)));
        // The old content proves that the output is replaced, even with capacity 0, where it must
        // end up empty.
        std::string out = "old";
        ASSERT_EQ(RegGetValue(E(), "1:\\Software\\Vorda\\V", out, c.capacity), 1);
        EXPECT_EQ(out, c.expected);
    }
}

// Each failed store call asks Retry or Cancel with its own text; Retry repeats
// the failed call only, Cancel gives 0. Every case uses up its failures.
TEST_F(RegistryPathTest, FailuresAskRetryOrCancel) {
    struct Case {
        const char* text;
        // Runs just before the call to queue store failures; `none` serves the cases that fail by
        // themselves because the key or value is missing, so that Retry fails again.
        std::function<void(RegistryStore&)> prepare;
        std::function<int(Engine&)> call;
        std::vector<int> answers;
        int result;
    };
    auto fail = [](RegistryOp op, int n) {
        // Captures by value because the returned lambda outlives this call's parameters;
        // references would dangle.
        return [=](RegistryStore& s) { s.InjectFailure(op, n); };
    };
    auto none = [](RegistryStore&) {};
    auto setDword = [](Engine& e) { return RegSetDword(e, "1:\\Software\\Vorda\\N", 7); };
    auto get = [](Engine& e) {
        std::string out;
        return RegGetValue(e, "1:\\Software\\Vorda\\N", out, 260);
    };
    const std::vector<Case> cases = {
        {"RegCreateKeyExができません", fail(RegistryOp::CreateKey, 1), setDword, {IdRetry}, 1},
        {"RegCreateKeyExができません", fail(RegistryOp::CreateKey, 1), setDword, {IdCancel}, 0},
        {"RegSetValueExができません",
         fail(RegistryOp::SetValue, 2),
         setDword,
         {IdRetry, IdCancel},
         0},
        {"RegOpenKeyExができません",
         none,
         [](Engine& e) {
             std::string out;
             return RegGetValue(e, "1:\\Nowhere\\N", out, 260);
         },
         {IdRetry, IdCancel},
         0},
        {"RegQueryValueExができません",
         none,
         [](Engine& e) {
             std::string out;
             return RegGetValue(e, "1:\\Software\\Vorda\\Missing", out, 260);
         },
         {IdCancel},
         0},
        {"RegQueryValueExができません", fail(RegistryOp::QueryValue, 1), get, {IdRetry}, 1},
        {"RegDeleteKeyができません",
         fail(RegistryOp::DeleteKey, 1),
         [](Engine& e) { return RegDeleteEntry(e, "1:\\Software\\Vorda"); },
         {IdCancel},
         0},
        {"RegDeleteValueができません",
         fail(RegistryOp::DeleteValue, 1),
         [](Engine& e) { return RegDeleteEntry(e, "1:\\Software\\Vorda\\N"); },
         {IdRetry},
         1},
        {"RegOpenKeyExができません",
         none,
         [](Engine& e) { return RegDeleteEntry(e, "1:\\Nowhere\\N"); },
         {IdCancel},
         0},
    };
    // Boxes pile up over all cases, so this index carries on from case to case and each one checks
    // only its own new boxes.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Restores the value that an earlier case may have deleted. It must come before `prepare`,
        // or this call would use up the injected failure.
        ASSERT_EQ(RegSetDword(E(), "1:\\Software\\Vorda\\N", 7), 1);
        c.prepare(Store());
        for (int answer : c.answers)
            Reply(answer);
        EXPECT_EQ(c.call(E()), c.result);
        const auto& boxes = Host().Boxes();
        // One box per queued answer: a prompt too many or too few shows up here.
        ASSERT_EQ(boxes.size(), seen + c.answers.size());
        for (; seen < boxes.size(); ++seen) {
            EXPECT_EQ(BoxText(seen), std::string(c.text) + " (TEST.SO4)");
            EXPECT_EQ(boxes[seen].request.buttons, BoxButtons::RetryCancel);
            EXPECT_EQ(boxes[seen].request.icon, BoxIcon::Warning);
            EXPECT_FALSE(boxes[seen].unanswered);
        }
    }
}

TEST_F(RegistryPathTest, ExistsNeverAsks) {
    ASSERT_EQ(RegSetDword(E(), "1:\\Software\\Vorda\\N", 7), 1);
    // Two failures, because the entry could be found as a key or as a value in its parent key;
    // both ways must fail for the answer to be 0.
    Store().InjectFailure(RegistryOp::OpenKey, 2);
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda\\N"), 0);
    Store().InjectFailure(RegistryOp::QueryValue, 1);
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda\\N"), 0);
    // The value was there all along, so a 0 from RegPathExists can mean a failed store call as
    // well as a missing entry.
    EXPECT_EQ(RegPathExists(E(), "1:\\Software\\Vorda\\N"), 1);
    EXPECT_TRUE(Host().Boxes().empty());
}

} // namespace
} // namespace korva
