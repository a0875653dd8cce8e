// The data archive in its two forms: opening, lookups through the search
// path, missing and damaged files, member times, extraction and start-up
// from an archive.
#include "core/startup.h"
#include "files/archive.h"

#include "core/engine.h"
#include "files/archive_format.h"
#include "files/file_layer.h"
#include "files/lzss.h"
#include "fixtures/archive_writer.h"
#include "platform/cp932.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>

namespace korva {
namespace {

namespace fs = std::filesystem;
using fixtures::ArchiveMember;
using fixtures::MakeDosTime;
using test::EngineFixture;
using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// A string literal reaches the string_view as a plain pointer, so its length ends at the first
// NUL. Bytes that hold a zero have to be given as a brace list instead.
Bytes B(std::string_view s) {
    return {s.begin(), s.end()};
}
// The source is UTF-8 while the engine compares names as CP932 bytes, so a non-ASCII name must
// pass through here before it reaches the engine or the archive writer.
std::string W(const std::string& utf8) {
    return Utf8ToCp932(utf8);
}

// Local time is UTC while it lives, so file times read the same everywhere.
class UtcZone {
  public:
    // An unset TZ and an empty one mean different zones to the C library, so had_ records which it
    // was. The value is copied because setenv may change the memory that getenv's pointer refers
    // to.
    UtcZone() {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // tzset has to follow the change in either case, or the C library goes on using the zone it
    // read before.
    ~UtcZone() {
        had_ ? ::setenv("TZ", old_.c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }

  private:
    bool had_ = false;
    std::string old_;
};

// The arguments stand in the order of SystemTime's fields, so the weekday (0 is Sunday) comes
// before the day: Friday 1999-12-31 is Time(1999, 12, 5, 31, ...). The casts are needed because a
// brace list does not narrow an int by itself.
SystemTime Time(int y, int mo, int dow, int d, int h, int mi, int s) {
    auto u = [](int v) { return static_cast<std::uint16_t>(v); };
    return {u(y), u(mo), u(dow), u(d), u(h), u(mi), u(s), 0};
}

// Compares the weekday too, so a wrongly derived one fails a test. Lookup by argument type does
// not reach into an unnamed namespace, so the tests write EXPECT_TRUE(a == b); EXPECT_EQ would not
// find this operator.
bool operator==(const SystemTime& a, const SystemTime& b) {
    return a.year == b.year && a.month == b.month && a.dayOfWeek == b.dayOfWeek && a.day == b.day &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
           a.milliseconds == b.milliseconds;
}

// Repeats a text of 15 characters, which gives a packer long matches to find. The index stops at i
// % 15 == 14, the last space, so the literal's closing NUL is never copied.
Bytes Compressible(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>("archive member "[i % 15]);
    return b;
}

enum class Form { ThreeFile, Appended };
const char* FormName(Form f) {
    return f == Form::ThreeFile ? "three files" : "appended";
}

// The length, 34 bytes, matters as well as the content: in the appended form it is added to each
// member offset, so PACKED.BIN, which follows the 13 bytes of INTRO.TXT, starts at 34 + 13 = 47.
const Bytes kProgram = B("MZ this is the program file's code");

// Members every form test uses.
std::vector<ArchiveMember> StandardMembers() {
    // Tests pick members by index and work out offsets from the order, so new ones belong at the
    // end. Each entry gives the name, the content, whether the writer packs it, the TAG attribute
    // bits and the DOS time.
    std::vector<ArchiveMember> m(7);
    // DOS times count in steps of two seconds, so an even second such as 58 survives the round
    // trip (it is stored as 29), where an odd one would not.
    m[0] = {"INTRO.TXT", B("hello archive"), false, 0x21, MakeDosTime(1999, 12, 31, 23, 59, 58)};
    m[1] = {"PACKED.BIN", Compressible(5000), true, 0x01, MakeDosTime(2004, 2, 29, 12, 0, 0)};
    m[2] = {W("表.DAT"), B("kanji 5C"), false, 0x20, {}};
    m[3] = {W("ア.DAT"), B("katakana A"), false, 0x20, {}};
    // This name and the next differ only in case, so a lookup that ignores case matches both, and
    // the contents tell which entry was used.
    m[4] = {"TWICE.TXT", B("first"), false, 0x20, MakeDosTime(2000, 1, 1)};
    m[5] = {"twice.txt", B("second"), false, 0x20, {}};
    m[6] = {"FOURTEEN.BYTES", B("no NUL"), false, 0x20, {}}; // fills the name field
    return m;
}

// Fixture for both archive forms. A test starts an engine, writes the archive into the game
// folder, opens it and then compares contents, result codes and the boxes the host recorded.
// Answers to boxes are queued with Reply() before the call that asks.
class ArchiveTest : public EngineFixture {
  protected:
    // An engine whose current directory is the drive root, so that only the
    // search folders find names in C:\GAME.
    Engine& Start() {
        Options().currentDirectory = "C:\\";
        return NewEngine();
    }
    // Writes straight to a host path, past the engine's drives and folders, and creates missing
    // parents. The stream is a temporary, so the file is flushed and closed when the statement
    // ends and can be opened by the engine right away.
    void WriteHost(const fs::path& path, const Bytes& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    // The archive's files in the game folder: KORVA.DAT, .LST, .TAG, or
    // KORVA.EXE with the archive appended.
    void WriteArchive(Form form, const std::vector<ArchiveMember>& members) {
        if (form == Form::Appended) {
            WriteGameFile("KORVA.EXE", fixtures::AppendArchive(kProgram, members));
            return;
        }
        // List and TAG table are files of their own here, which lets tests remove or shorten one
        // of them and leave the others intact.
        fixtures::ArchiveFiles files = fixtures::BuildArchive(members);
        WriteGameFile("KORVA.DAT", files.data);
        WriteGameFile("KORVA.LST", files.list);
        WriteGameFile("KORVA.TAG", files.tag);
    }
    // The three names have no folder part and are found through the search folders, while the
    // program file is named by its full path. The last argument, 1, makes a missing list or TAG
    // file ask the player instead of being passed over.
    int Open(Engine& e, Form form) {
        return form == Form::Appended ? OpenExeArchive(e, "C:\\GAME\\KORVA.EXE")
                                      : OpenArchive(e, "KORVA.DAT", "KORVA.LST", "KORVA.TAG", 1);
    }
    // Turns a failed load into a marker text, so that expected failures fit in the same table
    // column as contents. No member may therefore have this text as its content. The slot is read
    // only after a result of 1, when it holds a value.
    Bytes Load(Engine& e, const std::string& name, int mode) {
        TextBuffer slot;
        if (LoadFile(e, name, slot, mode) != 1)
            return B("<not loaded>");
        return *slot;
    }
    // The texts of the boxes shown from box `from` on.
    std::vector<std::string> BoxTextsFrom(std::size_t from) {
        // `from` is the number of boxes counted before the step under test, so it must not exceed
        // the present count. The erase then leaves just the texts that the step caused.
        std::vector<std::string> texts = BoxTexts();
        texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(from));
        return texts;
    }
    // Counts the input dialogs, such as the CD-ROM prompt; plain message boxes are recorded in the
    // same list with no dialog set and add nothing.
    std::size_t Dialogs() {
        std::size_t n = 0;
        for (const RecordedBox& b : Host().Boxes())
            n += b.dialog ? 1 : 0;
        return n;
    }
};

// Loads the same table of names from each form, with a new engine for each, then checks member
// offsets and sizes, and last that closing the archive makes its members unknown again.
TEST_F(ArchiveTest, MembersLoadThroughTheSearchPathInBothForms) {
    const auto members = StandardMembers();
    // The writer's own stored form of the packed member, needed for its size and for mode 2, which
    // returns the block without unpacking it.
    const Bytes packedBlock = fixtures::StoredBytes(members[1]);
    for (Form form : {Form::ThreeFile, Form::Appended}) {
        SCOPED_TRACE(FormName(form));
        Engine& e = Start();
        WriteArchive(form, members);
        ASSERT_EQ(Open(e, form), 1);
        ASSERT_TRUE(e.archive.loaded);
        // Reported offsets count from the start of the file that holds the data: 0 for KORVA.DAT,
        // and the program's 34 bytes for KORVA.EXE.
        const std::uint32_t base = form == Form::Appended ? kProgram.size() : 0;

        struct Case {
            std::string name;
            int mode;
            Bytes expected;
        };
        // INTRO.TXT loads raw even in mode 1, which unpacks only where the first word plus 8
        // equals the stored size: "hell" read as a little-endian word is 0x6C6C6568, nowhere near
        // 13 - 8 = 5.
        const std::vector<Case> cases = {
            {"intro.txt", 2, B("hello archive")},
            {"Intro.Txt", 1, B("hello archive")},
            // Packed: unpacked by modes 0 and 1, the stored block by mode 2.
            {"packed.bin", 0, members[1].bytes},
            {"PACKED.BIN", 1, members[1].bytes},
            {"packed.bin", 2, packedBlock},
            // The trail byte 0x5C of 表 is no folder part; ASCII folds after it.
            {W("表.dat"), 2, B("kanji 5C")},
            // ア is 83 41: its trail byte is no letter to fold; 83 61 is another character.
            {W("ア.dat"), 2, B("katakana A")},
            {"\x83\x61.DAT", 2, B("<not loaded>")},
            // Two entries of one name: the first one counts.
            {"TWICE.TXT", 2, B("first")},
            {"twice.txt", 2, B("first")},
            // A name of 14 bytes ends with its field.
            {"fourteen.bytes", 2, B("no NUL")},
            {"FOURTEEN.BYTESX", 2, B("<not loaded>")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(Cp932ToUtf8(c.name) + " mode " + std::to_string(c.mode));
            // The reply must be queued before Load, which is the call that asks. FileExists
            // reports a missing name without a box and uses up no reply.
            if (c.expected == B("<not loaded>"))
                Reply(IdCancel); // OpenReadFile asks about a name found nowhere
            EXPECT_EQ(Load(e, c.name, c.mode), c.expected);
            EXPECT_EQ(FileExists(e, c.name), c.expected == B("<not loaded>") ? 0 : 1);
        }
        EXPECT_EQ(ArchiveHasMember(e, "Intro.txt"), 1);
        EXPECT_EQ(ArchiveMemberOffset(e, "INTRO.TXT"), static_cast<std::int32_t>(base));
        EXPECT_EQ(ArchiveMemberSize(e, "INTRO.TXT"), 13);
        EXPECT_EQ(ArchiveMemberOffset(e, "PACKED.BIN"), static_cast<std::int32_t>(base + 13));
        EXPECT_EQ(ArchiveMemberSize(e, "packed.bin"),
                  static_cast<std::int32_t>(packedBlock.size()));
        // Offset and size give -1 for an unknown name, since 0 is a valid offset, the one
        // INTRO.TXT has in the three-file form.
        EXPECT_EQ(ArchiveMemberOffset(e, "NONE.TXT"), -1);
        EXPECT_EQ(ArchiveMemberSize(e, "NONE.TXT"), -1);
        // Counts boxes that found no queued reply, so 0 means that no name asked except the ones
        // expected to be missing.
        EXPECT_EQ(Host().UnansweredBoxes(), 0);

        CloseArchive(e);
        EXPECT_FALSE(e.archive.loaded);
        // The flag, the data handle and the directory are checked separately: a handle left open
        // or a directory left filled would not show in `loaded`.
        EXPECT_FALSE(e.archive.data.IsOpen());
        EXPECT_EQ(ArchiveHasMember(e, "INTRO.TXT"), 0);
        EXPECT_EQ(FileExists(e, "INTRO.TXT"), 0);
    }
}

// With flag 0 a missing list or TAG file is passed over: the result is 1, no box appears and no
// archive is open. With flag 1 the same file asks Retry or Cancel. A missing data file asks even
// with flag 0.
TEST_F(ArchiveTest, MissingListTagOrDataFile) {
    struct Case {
        std::string what;
        std::vector<std::string> missing; // files removed from the game folder
        std::string tag;                  // the TAG file named
        int flag;
        std::vector<int> replies;
        // Kept apart from `open`, because a start-up without a list file returns 1 and still
        // leaves no archive open.
        int result;
        bool open;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"start-up: no list file", {"KORVA.LST"}, "KORVA.TAG", 0, {}, 1, false, {}},
        {"start-up: no TAG file", {"KORVA.TAG"}, "KORVA.TAG", 0, {}, 1, false, {}},
        {"no TAG file named", {"KORVA.TAG"}, "", 0, {}, 1, true, {}},
        {"start-up: no data file",
         {"KORVA.DAT"},
         "KORVA.TAG",
         0,
         {IdCancel},
         0,
         false,
         {"KORVA.DAT が open できません (TEST.SO4)"}},
        {"script: no list file",
         {"KORVA.LST"},
         "KORVA.TAG",
         1,
         {IdRetry, IdCancel},
         0,
         false,
         {"KORVA.LST が open できません (TEST.SO4)", "KORVA.LST が open できません (TEST.SO4)"}},
        {"script: no TAG file",
         {"KORVA.TAG"},
         "KORVA.TAG",
         1,
         {IdCancel},
         0,
         false,
         {"KORVA.TAG が open できません (TEST.SO4)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine& e = Start();
        // Written anew for each case, since the case before has removed one of these files.
        WriteArchive(Form::ThreeFile, StandardMembers());
        // A second list over the same data file allows an archive to be open before the call under
        // test. It has the same members, so INTRO.TXT being unknown afterwards shows that the old
        // directory is gone too.
        WriteGameFile("OLD.LST", fixtures::BuildArchive(StandardMembers()).list);
        ASSERT_EQ(OpenArchive(e, "KORVA.DAT", "OLD.LST", "", 0), 1);
        // Removed only after the first open has succeeded. KORVA.DAT may still be open then, and a
        // POSIX host lets an open file be removed.
        for (const std::string& name : c.missing)
            fs::remove(GameDir() / name);
        // Replies are used in order, one for each box: Retry followed by Cancel accounts for two
        // boxes with the same text.
        for (int r : c.replies)
            Reply(r);
        std::size_t before = Host().Boxes().size();
        EXPECT_EQ(OpenArchive(e, "KORVA.DAT", "KORVA.LST", c.tag, c.flag), c.result);
        // The archive open before is closed in every case.
        EXPECT_EQ(e.archive.loaded, c.open);
        EXPECT_EQ(ArchiveHasMember(e, "INTRO.TXT"), c.open ? 1 : 0);
        std::vector<std::string> boxes;
        for (std::size_t i = before; i < Host().Boxes().size(); ++i)
            boxes.push_back(BoxText(i));
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(Host().UnansweredBoxes(), 0);
    }
}

TEST_F(ArchiveTest, RetryFindsAListFileThatAppeared) {
    Bytes list = fixtures::BuildArchive(StandardMembers()).list;
    // Runs while the box is up, before Retry is acted on, so the second attempt finds the file.
    // `list` is captured by reference and has to outlive each box.
    Options().onBox = [&](const RecordedBox&) { WriteGameFile("KORVA.LST", list); };
    Engine& e = Start();
    WriteArchive(Form::ThreeFile, StandardMembers());
    // Only the list file is taken away again, so the single Retry reply is enough to open the
    // archive.
    fs::remove(GameDir() / "KORVA.LST");
    Reply(IdRetry);
    EXPECT_EQ(OpenArchive(e, "KORVA.DAT", "KORVA.LST", "KORVA.TAG", 1), 1);
    EXPECT_EQ(Load(e, "INTRO.TXT", 2), B("hello archive"));
}

TEST_F(ArchiveTest, CdromPromptFindsTheArchiveFiles) {
    Engine& e = Start();
    fs::create_directories(Root() / "empty");
    // D: starts as the CD-ROM folder and is empty, E: has the archive, and nothing is in the game
    // folder. With a CD-ROM folder set, the missing list file leads to the folder prompt even
    // though the flag is 0.
    Host().Files().MapDrive('D', Root() / "empty");
    Host().Files().MapDrive('E', Root() / "disc");
    fixtures::ArchiveFiles files = fixtures::BuildArchive(StandardMembers());
    WriteHost(Root() / "disc" / "KORVA.DAT", files.data);
    WriteHost(Root() / "disc" / "KORVA.LST", files.list);
    WriteHost(Root() / "disc" / "KORVA.TAG", files.tag);
    e.paths.cdromDir = "D:\\";
    Reply(IdOk, "E:");
    EXPECT_EQ(OpenArchive(e, "KORVA.DAT", "KORVA.LST", "KORVA.TAG", 0), 1);
    // One prompt: the TAG and data files are then found in the chosen folder.
    EXPECT_EQ(Dialogs(), 1u);
    EXPECT_EQ(e.paths.cdromDir, "E:\\");
    EXPECT_EQ(Load(e, "intro.txt", 2), B("hello archive"));
}

TEST_F(ArchiveTest, DamagedTrailerOrTables) {
    const Bytes good = fixtures::AppendArchive(kProgram, StandardMembers());
    // Start of the 64-byte trailer: a 16-byte signature, eight 32-bit words from 0x10 on, and a
    // second 16-byte signature from 0x30 on. The damage below is given relative to it.
    const std::size_t t = good.size() - kArchiveTrailerSize;
    auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted
    // by 24 does not fit in an int.
    auto get32 = [](const Bytes& b, std::size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
               static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    struct Case {
        std::string what;
        std::function<void(Bytes&)> damage;
        int result;
        bool oldStays; // the archive open before is still open
        bool box;      // "... が open できません", answered with Cancel
    };
    // A trailer that fails its own checks leaves the old archive open; a good trailer whose tables
    // do not fit closes it first and then asks. In the wrapping case the directory takes 7 * 22 =
    // 154 bytes, and 0xFFFFFFF0 + 154 is 138 in 32 bits, a place inside the file, so the end has
    // to be computed in a wider type to be refused.
    const std::vector<Case> cases = {
        {"first signature", [&](Bytes& b) { b[t + 3] = 'x'; }, 0, true, false},
        {"last signature", [&](Bytes& b) { b[t + 0x3F] = 'L'; }, 0, true, false},
        {"word at 0x10 is 1", [&](Bytes& b) { put32(b, t + 0x10, 1); }, 0, true, false},
        {"no trailer room", [](Bytes& b) { b.resize(40); }, 0, true, true},
        {"directory past the end", [&](Bytes& b) { put32(b, t + 0x24, get32(b, t + 0x24) + 1000); },
         0, false, true},
        {"directory offset wraps", [&](Bytes& b) { put32(b, t + 0x20, 0xFFFFFFF0u); }, 0, false,
         true},
        {"TAG table past the end", [&](Bytes& b) { put32(b, t + 0x2C, 0x7FFFFFFF); }, 0, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine& e = Start();
        // The old archive and the damaged one share no member name, so two lookups tell which
        // directory is in force.
        WriteArchive(Form::ThreeFile, {{"OLD.TXT", B("old"), false, 0x20, {}}});
        ASSERT_EQ(OpenArchive(e, "KORVA.DAT", "KORVA.LST", "KORVA.TAG", 1), 1);
        // A copy, because every case has to start from the undamaged bytes.
        Bytes damaged = good;
        c.damage(damaged);
        WriteGameFile("KORVA.EXE", damaged);
        if (c.box)
            Reply(IdCancel);
        const std::size_t before = Host().Boxes().size();
        EXPECT_EQ(OpenExeArchive(e, "C:\\GAME\\KORVA.EXE"), c.result);
        EXPECT_EQ(ArchiveHasMember(e, "OLD.TXT"), c.oldStays ? 1 : 0);
        EXPECT_EQ(ArchiveHasMember(e, "INTRO.TXT"), 0);
        std::vector<std::string> expected;
        if (c.box)
            expected.push_back("C:\\GAME\\KORVA.EXE が open できません (TEST.SO4)");
        EXPECT_EQ(BoxTextsFrom(before), expected);
    }
}

// Opening succeeds with such a directory. The range is checked for the single member when it is
// looked up, so members that lie wholly inside the file stay usable.
TEST_F(ArchiveTest, MembersRunningPastTheDataFileAreNotThere) {
    for (Form form : {Form::ThreeFile, Form::Appended}) {
        SCOPED_TRACE(FormName(form));
        Engine& e = Start();
        auto members = StandardMembers();
        WriteArchive(form, members);
        if (form == Form::ThreeFile) {
            // The data file lost the packed member's last byte and all after it.
            fs::resize_file(GameDir() / "KORVA.DAT",
                            13 + fixtures::StoredBytes(members[1]).size() - 1);
        } else {
            // A base that moves every member past the end of the file.
            Bytes exe = ReadHostFile(GameDir() / "KORVA.EXE");
            // Highest byte of the trailer's base word at 0x18. The base 34 (0x22) becomes
            // 0x10000022, which puts INTRO.TXT out of reach too, unlike in the three-file form.
            exe[exe.size() - 64 + 0x18 + 3] = 0x10;
            WriteGameFile("KORVA.EXE", exe);
        }
        ASSERT_EQ(Open(e, form), 1);
        const std::size_t before = Host().Boxes().size();
        const bool introThere = form == Form::ThreeFile;
        EXPECT_EQ(ArchiveHasMember(e, "INTRO.TXT"), introThere ? 1 : 0);
        EXPECT_EQ(ArchiveHasMember(e, "PACKED.BIN"), 0);
        EXPECT_EQ(ArchiveMemberSize(e, "PACKED.BIN"), -1);
        // One reply serves both calls below: the load asks, while the extraction returns 0 without
        // a box and creates no destination file.
        Reply(IdCancel);
        EXPECT_EQ(Load(e, "PACKED.BIN", 2), B("<not loaded>"));
        EXPECT_EQ(ExtractMember(e, "PACKED.BIN", "C:\\OUT.BIN"), 0);
        EXPECT_FALSE(fs::exists(DriveC() / "OUT.BIN"));
        EXPECT_THAT(BoxTextsFrom(before), ElementsAre("PACKED.BIN が open できません (TEST.SO4)"));
    }
}

TEST_F(ArchiveTest, MemberAndDiskFileTimes) {
    // Has to be in place before any time is read or set, since disk file times are turned into
    // local time and the expected values are UTC.
    UtcZone utc;
    Engine& e = Start();
    auto members = StandardMembers();
    members[2].time = {0x0000, 0x0000}; // month 0: no real day
    WriteArchive(Form::ThreeFile, members);
    // The TAG table ends before the last two members.
    fs::resize_file(GameDir() / "KORVA.TAG", 16 * (members.size() - 2));
    ASSERT_EQ(Open(e, Form::ThreeFile), 1);
    // A disk file of a member's name: 2001-02-03 04:05:06 UTC, a Saturday.
    WriteGameFile("TWICE.TXT", "disk");
    // The first entry is the access time, the second the modification time. Zero nanoseconds
    // matter because the comparison includes milliseconds.
    struct timespec times[2] = {{981173106, 0}, {981173106, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (GameDir() / "TWICE.TXT").c_str(), times, 0), 0);

    const SystemTime zero{};
    const SystemTime intro = Time(1999, 12, 5, 31, 23, 59, 58);
    const SystemTime disk = Time(2001, 2, 6, 3, 4, 5, 6);
    // One expected result for each of the three calls. TWICE.TXT exists in both places: the
    // general call reports the disk file, while the archive call still reports the member's first
    // entry.
    struct Case {
        std::string name;
        int any, member, diskOnly;
        SystemTime anyTime, memberTime;
    };
    const std::vector<Case> cases = {
        {"intro.txt", 1, 1, 0, intro, intro},
        {"PACKED.BIN", 1, 1, 0, Time(2004, 2, 0, 29, 12, 0, 0), Time(2004, 2, 0, 29, 12, 0, 0)},
        {W("表.DAT"), 1, 1, 0, zero, zero},      // a TAG date that names no day
        {"FOURTEEN.BYTES", 1, 1, 0, zero, zero}, // past the TAG table's end
        {"TWICE.TXT", 1, 1, 1, disk, Time(2000, 1, 6, 1, 0, 0, 0)},
        {"NONE.TXT", 0, 0, 0, zero, zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Cp932ToUtf8(c.name));
        // Cleared for every case, so that a time from the case before cannot pass. A member
        // without a usable date still counts as found, with all fields zero.
        SystemTime any{}, member{}, onDisk{};
        EXPECT_EQ(GetFileTimeAny(e, any, c.name), c.any);
        EXPECT_EQ(ArchiveGetFileTime(e, member, c.name), c.member);
        EXPECT_EQ(DiskGetFileTime(e, onDisk, c.name), c.diskOnly);
        EXPECT_TRUE(any == c.anyTime);
        EXPECT_TRUE(member == c.memberTime);
    }

    // Setting a member's time changes nothing and counts as done; a disk
    // file takes the time as local time.
    EXPECT_EQ(SetFileTimeAny(e, Time(2010, 5, 0, 6, 7, 8, 10), "INTRO.TXT"), 1);
    SystemTime after{};
    ArchiveGetFileTime(e, after, "INTRO.TXT");
    EXPECT_TRUE(after == intro);
    // The weekday passed in is 0 and has no effect: reading back gives 4, since 2010-05-06 is a
    // Thursday.
    EXPECT_EQ(SetFileTimeAny(e, Time(2010, 5, 0, 6, 7, 8, 10), "TWICE.TXT"), 1);
    DiskGetFileTime(e, after, "TWICE.TXT");
    EXPECT_TRUE(after == Time(2010, 5, 4, 6, 7, 8, 10));
    // Month 13 is refused with 0, the same result as for a name that exists neither on disk nor in
    // the archive.
    EXPECT_EQ(SetFileTimeAny(e, Time(2010, 13, 0, 6, 7, 8, 10), "TWICE.TXT"), 0);
    EXPECT_EQ(SetFileTimeAny(e, Time(2010, 5, 0, 6, 7, 8, 10), "NONE.TXT"), 0);
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(ArchiveTest, Extraction) {
    UtcZone utc;
    Engine& e = Start();
    auto members = StandardMembers();
    Bytes big(0x280000); // two and a half pieces of 1 MiB
    // A fixed seed gives the same bytes on every run, and random content makes a lost, repeated or
    // misplaced piece show up in the comparison.
    std::mt19937 rng(5);
    for (auto& c : big)
        c = static_cast<std::uint8_t>(rng());
    members.push_back({"BIG.BIN", big, false, 0x00, MakeDosTime(2020, 6, 15, 8, 30, 0)});
    // Bytes 4 and 5 are the low half of the unpacked size, so 100 becomes 0xFFFF, or 65535. The
    // length word before them stays right, so the block is still taken as packed. It is added with
    // packed set to false, which keeps the writer from packing it a second time.
    Bytes damaged = fixtures::StoredBytes({"X", Compressible(100), true, 0x20, {}});
    damaged[4] = 0xFF; // an unpacked size the stream cannot give
    damaged[5] = 0xFF;
    members.push_back({"DAMAGED.BIN", damaged, false, 0x20, {}});
    WriteArchive(Form::Appended, members);
    ASSERT_EQ(Open(e, Form::Appended), 1);
    fs::create_directories(DriveC() / "OUT");
    fs::create_directories(DriveC() / "INST");
    e.paths.installDir = "C:\\INST\\";
    // A file already at the destination of the damaged member, which a failed extraction must not
    // touch.
    WriteHost(DriveC() / "OUT" / "KEEP.BIN", B("kept"));

    struct Case {
        std::string member, destination;
        bool unpacked;
        int result;
        fs::path file;
        Bytes content;
        std::int64_t mtime; // seconds since 1970, UTC; -1: not checked
        bool readOnly;
    };
    const std::vector<Case> cases = {
        // TAG bits 0x21: only the archive attribute, so the file stays writable.
        {"intro.txt", "C:\\OUT\\INTRO.TXT", false, 1, DriveC() / "OUT" / "INTRO.TXT",
         B("hello archive"), 946684798, false},
        // Stored bytes: the PackedBlock itself; TAG bits 0x01: read-only.
        {"PACKED.BIN", "C:\\OUT\\BLOCK.BIN", false, 1, DriveC() / "OUT" / "BLOCK.BIN",
         fixtures::StoredBytes(members[1]), 1078056000, true},
        {"PACKED.BIN", "C:\\OUT\\PLAIN.BIN", true, 1, DriveC() / "OUT" / "PLAIN.BIN",
         members[1].bytes, 1078056000, true},
        // Not a PackedBlock by its length word: written as stored.
        {"INTRO.TXT", "C:\\OUT\\RAW.TXT", true, 1, DriveC() / "OUT" / "RAW.TXT", B("hello archive"),
         946684798, false},
        {"BIG.BIN", "C:\\OUT\\BIG.BIN", false, 1, DriveC() / "OUT" / "BIG.BIN", big, 1592209800,
         false},
        // No folder part: into the install folder.
        {W("表.DAT"), "TABLE.DAT", false, 1, DriveC() / "INST" / "TABLE.DAT", B("kanji 5C"), -1,
         false},
        {"NONE.TXT", "C:\\OUT\\NONE.TXT", false, 0, DriveC() / "OUT" / "NONE.TXT", {}, -1, false},
        // A damaged packed member fails and leaves the destination as it was.
        {"DAMAGED.BIN", "C:\\OUT\\KEEP.BIN", true, 0, DriveC() / "OUT" / "KEEP.BIN", B("kept"), -1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Cp932ToUtf8(c.member) + " -> " + c.destination);
        int result = c.unpacked ? ExtractMemberUnpacked(e, c.member, c.destination)
                                : ExtractMember(e, c.member, c.destination);
        EXPECT_EQ(result, c.result);
        // A failure with no expected content means that no file may exist. A failure with content,
        // as for KEEP.BIN, goes on to the checks below, which then prove that the earlier file is
        // intact.
        if (c.result == 0 && c.content.empty()) {
            EXPECT_FALSE(fs::exists(c.file));
            continue;
        }
        EXPECT_EQ(ReadHostFile(c.file), c.content);
        struct stat st {};
        ASSERT_EQ(::stat(c.file.c_str(), &st), 0);
        if (c.mtime >= 0) {
            EXPECT_EQ(st.st_mtime, c.mtime);
        }
        // The host's owner write bit stands for the read-only attribute.
        EXPECT_EQ((st.st_mode & S_IWUSR) == 0, c.readOnly);
    }
    // Nothing is left under a temporary name.
    for (const auto& entry : fs::directory_iterator(DriveC() / "OUT"))
        EXPECT_EQ(entry.path().filename().string().find("tmp"), std::string::npos) << entry.path();
    EXPECT_TRUE(Host().Boxes().empty());
    // The archive still serves members after the extractions moved its handle.
    EXPECT_EQ(Load(e, "packed.bin", 0), members[1].bytes);
}

// Compares the writer's output with bytes spelled out by hand. The other tests read back what this
// writer produced, so an error shared by writer and reader would pass them.
TEST_F(ArchiveTest, WriterPinsTheFormats) {
    std::vector<ArchiveMember> members = {
        {"AB.TXT", B("xyz"), false, 0x21, MakeDosTime(1999, 12, 31, 23, 59, 58)}};
    fixtures::ArchiveFiles files = fixtures::BuildArchive(members);
    EXPECT_EQ(files.data, B("xyz"));
    // A list entry takes 22 bytes: 14 for the name, padded with zeros, then offset and size as
    // little-endian words, here 0 and 3.
    EXPECT_EQ(files.list, (Bytes{'A', 'B', '.', 'T', 'X', 'T', 0, 0, 0, 0, 0, 0, 0, 0, //
                                 0,   0,   0,   0,   3,   0,   0, 0}));
    // 1999-12-31: (19 << 9 | 12 << 5 | 31) = 0x279F; 23:59:58: (23 << 11 | 59 << 5 | 29) = 0xBF7D.
    EXPECT_EQ(files.tag, (Bytes{0x21, 0, 0x9F, 0x27, 0x7D, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    Bytes exe = fixtures::AppendArchive(B("MZ"), members);
    // Program, data, list, TAG table and trailer follow each other without padding: 2 + 3 + 22 +
    // 16 + 64 = 107.
    ASSERT_EQ(exe.size(), 2u + 3 + 22 + 16 + 64);
    Bytes trailer(exe.end() - 64, exe.end());
    Bytes expected = B("QEV SYSTEM T-ZIL");
    // The third word is the base, 2, the program's length. Then come offset and size of the
    // directory (5 = 2 + 3, 22) and of the TAG table (27 = 5 + 22, 16), where both offsets already
    // include the program.
    for (std::uint32_t v : {0u, 0u, 2u, 0u, 5u, 22u, 27u, 16u})
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    Bytes tail = B("qev system t-zil");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(trailer, expected);
}

// A game folder that holds the program, its .cfg and the archive only: the
// start script comes out of the archive, assembled from its source.
struct StartUpCase {
    std::string what;
    // Entries 7 and 8 of the config: the data file and the list file. In entry 7 the words "exe"
    // and "debug", in either case, select the appended archive instead, as a requirement or only
    // if present.
    std::string entry7, entry8;
    Form form;
    bool writeArchive;
    bool runs;
    // False with `runs` true means that the script came from a loose file in the game folder.
    bool fromArchive;
    std::vector<int> replies;
    std::vector<std::string> boxes;
};

// gtest finds this by argument type and prints the case by its label; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const StartUpCase& c, std::ostream* os) {
    *os << c.what;
}

class ArchiveStartUpTest : public ArchiveTest, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(ArchiveStartUpTest, RunsTheStartScriptFromTheArchive) {
    const StartUpCase& c = GetParam();
    fs::path source = Root() / "source";
    fs::create_directories(source);
    std::ofstream(source / "INIT.kas") << ".op 0x3F0\n_end\n";
    std::ofstream(source / "NOTE.TXT") << "note";
    auto members = fixtures::MembersFromFolder(source);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "INIT.SO4");
    EXPECT_TRUE(members[0].packed);
    if (c.writeArchive)
        WriteArchive(c.form, members);
    if (c.runs && !c.fromArchive)
        WriteScript("INIT.SO4", ".op 0x3F0\n_end"); // loose files
    auto lines = test::DefaultConfigLines("INIT.SO4");
    // The list counts from 0, so index 6 is entry 7. The TAG name is set in every case, also for
    // the appended form.
    lines[6] = c.entry7;
    lines[7] = c.entry8;
    lines[8] = "KORVA.TAG";
    WriteConfig(lines);
    bool probed = false, loaded = false;
    int noteThere = -1;
    // Reads the archive's state while the script is running, because it is closed again once
    // RunProgram returns. If the script is never reached, `loaded` stays false and noteThere stays
    // -1.
    test::gProbe = [&](Engine& e) {
        probed = true;
        loaded = e.archive.loaded;
        noteThere = ArchiveHasMember(e, "note.txt");
    };
    for (int r : c.replies)
        Reply(r);
    // A start-up that does not get to the script has failed.
    EXPECT_EQ(RunProgram(test::KorvaTestProfile()), c.runs ? kExitNormal : kExitFailure);
    EXPECT_EQ(probed, c.runs);
    EXPECT_EQ(loaded, c.fromArchive);
    if (c.runs) {
        EXPECT_EQ(noteThere, c.fromArchive ? 1 : 0);
    }
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(Host().UnansweredBoxes(), 0);
    // Shutdown closed the archive.
    EXPECT_FALSE(E().archive.loaded);
    EXPECT_FALSE(E().archive.data.IsOpen());
}

// In NoListFileNamed the archive files exist but are not opened, so the missing start script is
// what fails. `what` becomes part of the test name and must therefore be unique and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Forms, ArchiveStartUpTest,
    ::testing::Values(
        StartUpCase{
            "ThreeFiles", "KORVA.DAT", "KORVA.LST", Form::ThreeFile, true, true, true, {}, {}},
        StartUpCase{"AppendedRequired", "exe", "", Form::Appended, true, true, true, {}, {}},
        StartUpCase{"AppendedIfPresent", "Debug", "", Form::Appended, true, true, true, {}, {}},
        StartUpCase{"DebugWithoutOne", "DEBUG", "", Form::Appended, false, true, false, {}, {}},
        StartUpCase{"NoListFileNamed",
                    "KORVA.DAT",
                    "",
                    Form::ThreeFile,
                    true,
                    false,
                    false,
                    {IdCancel, IdOk},
                    {"INIT.SO4 が open できません (INIT.SO4)", "初期化に失敗しました(InitNext)"}},
        StartUpCase{"RequiredButMissing",
                    "EXE",
                    "",
                    Form::Appended,
                    false,
                    false,
                    false,
                    {IdOk, IdOk},
                    {"ファイルが壊れています。ファイルを確認してください。(InitQEVExe)",
                     "初期化に失敗しました(InitNext)"}}),
    [](const ::testing::TestParamInfo<StartUpCase>& info) { return info.param.what; });

} // namespace
} // namespace korva
