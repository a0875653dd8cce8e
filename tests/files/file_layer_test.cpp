/*
 * Exercises the engine's file calls: finding, opening, loading, writing and listing files on disk
 * or in an open archive. The fixture starts an engine at the drive root, puts files on the host
 * side, and the tests compare results, contents and recorded boxes. The open file is state of the
 * engine (e.currentFile), not a handle held by the caller, so opening or creating, then reading or
 * writing, then closing must come in that order, and another open replaces the current file.
 * Answers to boxes are queued with Reply() before the call that asks.
 */
#include "files/file_layer.h"

#include "asm/pack_script.h"
#include "core/engine.h"
#include "files/registry_path.h"
#include "platform/cp932.h"
#include "platform/file_namespace.h"
#include "support/engine_fixture.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace korva {
namespace {

namespace fs = std::filesystem;
using test::EngineFixture;
using test::FileSizeLimit;
using Bytes = std::vector<std::uint8_t>;

// Meant for text without NUL, because a literal's length ends at the first one; headers with zero
// bytes are written as brace lists.
Bytes B(std::string_view s) {
    return {s.begin(), s.end()};
}
std::string S(const Bytes& b) {
    return {b.begin(), b.end()};
}
std::string W(const std::string& utf8) {
    return Utf8ToCp932(utf8);
}

// Appends the low byte first, so 1000 (0x3E8) becomes E8 03 00 00.
void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A block as the engine's own encoder writes it: A holds the total size.
Bytes EncoderStyleBlock(std::string_view text) {
    // PackScript's first word is the stored size less the 8 header bytes. Only that word is
    // replaced by the full size; the unpacked size and the stream after it are kept as they were.
    Bytes b = PackScript(B(text));
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(b.size()));
    out.insert(out.end(), b.begin() + 4, b.end());
    return out;
}

// Writes the two header words, stored length and unpacked size, without checking them against any
// stream, so tests can build blocks whose header contradicts their content.
Bytes Header(std::uint32_t a, std::uint32_t u) {
    Bytes b;
    PutU32(b, a);
    PutU32(b, u);
    return b;
}

// Fixture for the disk and archive tests. It gives direct access to the host's files, so that a
// result can be checked without going through the calls under test.
class FileLayerTest : public EngineFixture {
  protected:
    // An engine whose current directory is the drive root, so that only the
    // search folders find names in C:\GAME.
    Engine& Start() {
        Options().currentDirectory = "C:\\";
        return NewEngine();
    }
    void WriteHost(const fs::path& path, std::string_view bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    }
    std::string ReadHost(const fs::path& path) { return S(ReadHostFile(path)); }
    std::size_t Dialogs() {
        std::size_t n = 0;
        for (const RecordedBox& b : Host().Boxes())
            n += b.dialog ? 1 : 0;
        return n;
    }
    // An archive whose data file is C:\ARC.DAT: members A.DAT ("member-a"),
    // B.DAT ("bee") and DAMAGED.DAT, which runs past the data file's end.
    void OpenTestArchive(Engine& e) {
        // The two leading filler bytes keep the first member away from offset 0, so a forgotten
        // offset shows. The file has 13 bytes: B.DAT ends exactly there (10 + 3), and DAMAGED.DAT
        // would need 14. The directory is filled in directly, with no list file involved.
        WriteHost(DriveC() / "ARC.DAT", "xxmember-abee");
        e.archive.data = Host().Files().OpenRead("C:\\ARC.DAT");
        e.archive.directory = {{"A.DAT", 2, 8}, {"B.DAT", 10, 3}, {"DAMAGED.DAT", 10, 4}};
        e.archive.loaded = true;
    }
};

TEST_F(FileLayerTest, SearchFoldersJoinOnlyNamesWithoutFolderPart) {
    Engine& e = Start();
    WriteGameFile("表.DAT", "kanji");
    WriteGameFile("SUB/A.DAT", "sub");
    struct Case {
        std::string name;
        int exists;
    };
    // SUB\A.DAT exists under C:\GAME, yet it is not found: a name with a folder part is tried only
    // as given, which from the drive root means C:\SUB\A.DAT.
    const std::vector<Case> cases = {
        // The only 0x5C is the trail byte of "表": searched in the folders.
        {W("表.DAT"), 1},
        {W("表.dat"), 1},
        // A real backslash: only the name unchanged, relative to C:\.
        {"SUB\\A.DAT", 0},
        {"GAME\\SUB\\A.DAT", 1},
        {"C:\\GAME\\SUB\\A.DAT", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Cp932ToUtf8(c.name));
        EXPECT_EQ(DiskFileExists(e, c.name), c.exists);
    }
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(FileLayerTest, FoldersAreTriedCdromInstallProgramThenTheName) {
    // Each file's content names the folder it lies in. ONE, TWO and THREE each exist in two
    // folders that are neighbours in the search order, so each load proves one step of that order,
    // and FOUR is left for the plain name.
    Engine& e = Start();
    fs::create_directories(Root() / "disc");
    Host().Files().MapDrive('D', Root() / "disc");
    e.paths.cdromDir = "D:\\";
    e.paths.installDir = "C:\\INST\\";
    WriteHost(Root() / "disc" / "ONE.DAT", "cd");
    WriteHost(DriveC() / "INST" / "ONE.DAT", "install");
    WriteHost(DriveC() / "INST" / "TWO.DAT", "install");
    WriteGameFile("TWO.DAT", "program");
    WriteGameFile("THREE.DAT", "program");
    WriteHost(DriveC() / "THREE.DAT", "root");
    WriteHost(DriveC() / "FOUR.DAT", "root");
    for (auto [name, from] :
         std::vector<std::pair<std::string, std::string>>{{"ONE.DAT", "cd"},
                                                          {"TWO.DAT", "install"},
                                                          {"THREE.DAT", "program"},
                                                          {"FOUR.DAT", "root"}}) {
        TextBuffer slot;
        ASSERT_EQ(LoadFile(e, name, slot, 2), 1) << name;
        EXPECT_EQ(S(*slot), from) << name;
    }
}

TEST_F(FileLayerTest, DiskFileWinsOverArchiveMember) {
    Engine& e = Start();
    OpenTestArchive(e);
    TextBuffer slot;
    ASSERT_EQ(LoadFile(e, "a.dat", slot, 2), 1); // members compare without case
    EXPECT_EQ(S(*slot), "member-a");
    EXPECT_EQ(e.loadedSize, 8u);
    // Created while the archive is open and after the member was loaded once: the disk is searched
    // again at each load, and the slot's old content is replaced.
    WriteGameFile("A.DAT", "disk");
    ASSERT_EQ(LoadFile(e, "A.DAT", slot, 2), 1);
    EXPECT_EQ(S(*slot), "disk");
    EXPECT_EQ(FileExists(e, "B.DAT"), 1);
    EXPECT_EQ(DiskFileExists(e, "B.DAT"), 0);
    // A directory entry past the end of the data file is not there.
    EXPECT_EQ(FileExists(e, "DAMAGED.DAT"), 0);
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(FileLayerTest, MembersShareTheArchiveHandle) {
    Engine& e = Start();
    OpenTestArchive(e);
    WriteGameFile("DISK.DAT", "0123456789");
    std::uint32_t size = 0;
    // OpenReadFile returns 0 for success, unlike LoadFile and the reading calls, which return 1.
    ASSERT_EQ(OpenReadFile(e, "DISK.DAT", size), 0);
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(e.currentFile.file.IsOpen());
    // A member after a disk file closes the disk file...
    ASSERT_EQ(OpenReadFile(e, "B.DAT", size), 0);
    EXPECT_FALSE(e.currentFile.file.IsOpen());
    EXPECT_EQ(e.currentFile.memberFlag, 1);
    EXPECT_EQ(size, 3u);
    // ...and a member after a member leaves the archive open.
    ASSERT_EQ(OpenReadFile(e, "A.DAT", size), 0);
    EXPECT_TRUE(e.archive.data.IsOpen());
    char buf[8] = {};
    std::uint32_t read = 0;
    // Reading starts at the member's own first byte, although B.DAT was opened through the same
    // handle just before.
    ASSERT_EQ(ReadOpenFile(e, buf, 8, read), 1);
    EXPECT_EQ(std::string(buf, read), "member-a");
    // Closing a member only clears the member state. The handle belongs to the archive and must
    // stay open for the next lookup.
    EXPECT_EQ(CloseOpenFile(e), 1);
    EXPECT_TRUE(e.archive.data.IsOpen());
    EXPECT_EQ(e.currentFile.memberFlag, 0);
    // An offset into a member counts from the member's first byte.
    Bytes dest(4, '.');
    // In "member-a" the bytes 3 to 5 are "ber". The fourth byte of the buffer keeps its dot, so
    // nothing is written beyond the three asked for.
    ASSERT_EQ(ReadFileToBuffer(e, "A.DAT", dest, 3, 3), 1);
    EXPECT_EQ(S(dest), "ber.");
}

TEST_F(FileLayerTest, MissingFileAsksRetryAndKeepsTheSlot) {
    Engine& e = Start();
    // Filled beforehand to show that a file that cannot be opened leaves the slot alone. A file
    // that opens but turns out damaged empties it instead.
    TextBuffer slot = Bytes{1, 2, 3};
    Reply(IdCancel);
    EXPECT_EQ(LoadFile(e, "MISSING.SO4", slot, 0), 0);
    EXPECT_EQ(slot, (Bytes{1, 2, 3}));
    ASSERT_EQ(Host().Boxes().size(), 1u);
    EXPECT_EQ(BoxText(0), "MISSING.SO4 が open できません (TEST.SO4)");
    EXPECT_EQ(Host().Boxes()[0].request.buttons, BoxButtons::RetryCancel);
    EXPECT_EQ(Host().Boxes()[0].request.icon, BoxIcon::Warning);
}

TEST_F(FileLayerTest, RetryFindsTheFileThatAppearedMeanwhile) {
    Options().currentDirectory = "C:\\";
    // The player puts the file in place while the box is open.
    Options().onBox = [&](const RecordedBox&) { WriteGameFile("LATE.SO4", PackScript(B("late"))); };
    // The box callback is set before the engine is created, so this test does by hand what Start()
    // does.
    Engine& e = NewEngine();
    Reply(IdRetry);
    TextBuffer slot;
    EXPECT_EQ(LoadFile(e, "LATE.SO4", slot, 0), 1);
    EXPECT_EQ(S(*slot), "late");
    // One box only: the second attempt finds the file and asks nothing.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"LATE.SO4 が open できません (TEST.SO4)"});
}

TEST_F(FileLayerTest, LoadFileModes) {
    Engine& e = Start();
    const Bytes packed = PackScript(B("hello, world"));
    const Bytes encoder = EncoderStyleBlock("hello, world");
    WriteGameFile("PACKED.BIN", packed);
    WriteGameFile("ENCODER.BIN", encoder);
    WriteGameFile("SHORT.TXT", "abc");
    struct Case {
        std::string name;
        int mode;
        Bytes expected;
    };
    // Mode 1 unpacks only if the first word plus 8 equals the stored size. In ENCODER.BIN the
    // first word is already the full size, so the sum is 8 too large and the block comes back as
    // it is. Modes 0 and 7 unpack both kinds, and mode 2 neither.
    const std::vector<Case> cases = {
        {"PACKED.BIN", 0, B("hello, world")},
        {"PACKED.BIN", 1, B("hello, world")},
        {"PACKED.BIN", 2, packed},
        // A = total size: mode 1 takes it raw, the other modes unpack.
        {"ENCODER.BIN", 1, encoder},
        {"ENCODER.BIN", 0, B("hello, world")},
        {"ENCODER.BIN", 7, B("hello, world")},
        // Shorter than a header: not packed.
        {"SHORT.TXT", 1, B("abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode));
        TextBuffer slot;
        ASSERT_EQ(LoadFile(e, c.name, slot, c.mode), 1);
        EXPECT_EQ(*slot, c.expected);
        // loadedSize is the size handed out, after unpacking, not the size on disk.
        EXPECT_EQ(e.loadedSize, c.expected.size());
    }
    EXPECT_TRUE(Host().Boxes().empty());
}

TEST_F(FileLayerTest, DamagedPackedFilesFailWithABox) {
    Engine& e = Start();
    // Three bytes are cut from the stream and the length word is lowered by 3 to match. The header
    // check therefore passes, and the damage shows only when the stream ends before all ten bytes
    // are out.
    Bytes truncated = PackScript(B("0123456789"));
    truncated.resize(truncated.size() - 3);
    truncated[0] -= 3; // still stored size = A + 8
    // The length word 4 fits the four stream bytes, but these cannot yield 1000 bytes. The next
    // block claims nearly 4 GiB, which must end in the same box and not in an attempt to provide
    // that much memory.
    Bytes absurd = Header(4, 1000);
    absurd.insert(absurd.end(), {0xFF, 'a', 'b', 'c'});
    Bytes huge = Header(4, 0xFFFFFFF0);
    huge.insert(huge.end(), {0xFF, 'a', 'b', 'c'});
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"TINY.SO4", B("abc")}, {"CUT.SO4", truncated}, {"ABSURD.SO4", absurd}, {"HUGE.SO4", huge}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteGameFile(name, bytes);
        // Starts with a value, so that finding it empty afterwards proves the failed load cleared
        // it.
        TextBuffer slot = Bytes{9};
        std::size_t before = Host().Boxes().size();
        EXPECT_EQ(LoadFile(e, name, slot, 0), 0);
        EXPECT_FALSE(slot.has_value());
        ASSERT_EQ(Host().Boxes().size(), before + 1);
        EXPECT_EQ(BoxText(before), name + " が壊れています (TEST.SO4)");
    }
}

TEST_F(FileLayerTest, ReadPackedFileToBuffer) {
    Engine& e = Start();
    // The fourth byte after 00 FF 80 tells the form: 0 means that plain bytes follow, 1 a packed
    // block. WRONG.DAT differs in the third byte and is refused.
    Bytes stored = {0x00, 0xFF, 0x80, 0x00};
    Bytes packed = {0x00, 0xFF, 0x80, 0x01};
    for (char c : std::string("0123456789"))
        stored.push_back(static_cast<std::uint8_t>(c));
    Bytes block = PackScript(B("0123456789"));
    packed.insert(packed.end(), block.begin(), block.end());
    WriteGameFile("STORED.DAT", stored);
    WriteGameFile("PACKED.DAT", packed);
    WriteGameFile("WRONG.DAT", Bytes{0x00, 0xFF, 0x81, 0x00, '1', '2'});
    struct Case {
        std::string name;
        std::uint32_t offset, maximum;
        int result;
        std::string dest;
    };
    // The offset counts in the unpacked data after the prefix, and a maximum of 0 means no limit.
    // Offset 8 of ten digits leaves "89"; offset 20 lies past the end, which still returns 1 and
    // writes nothing.
    const std::vector<Case> cases = {
        {"STORED.DAT", 0, 0, 1, "0123456789.."},  {"STORED.DAT", 3, 4, 1, "3456........"},
        {"PACKED.DAT", 0, 0, 1, "0123456789.."},  {"PACKED.DAT", 0, 4, 1, "0123........"},
        {"PACKED.DAT", 3, 4, 1, "3456........"},  {"PACKED.DAT", 8, 0, 1, "89.........."},
        {"PACKED.DAT", 20, 0, 1, "............"}, {"WRONG.DAT", 0, 0, 0, "............"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.offset) + " " + std::to_string(c.maximum));
        // Two bytes longer than the data, so that the dots left at the end show where writing
        // stopped.
        Bytes dest(12, '.');
        EXPECT_EQ(ReadPackedFileToBuffer(e, c.name, dest, c.offset, c.maximum), c.result);
        EXPECT_EQ(S(dest), c.dest);
    }
    // The destination bounds the read.
    Bytes small(3, '.');
    EXPECT_EQ(ReadPackedFileToBuffer(e, "PACKED.DAT", small, 0, 0), 1);
    EXPECT_EQ(S(small), "012");
    EXPECT_TRUE(Host().Boxes().empty());
}

class CdromPromptTest : public FileLayerTest {
  protected:
    // Starts with Q: as the CD-ROM folder, which is mapped but empty, while E: has DISC.DAT. A
    // load therefore needs the prompt, and the prompt can succeed. Config entries 16 and 17 supply
    // the dialog's caption and text.
    Engine& StartWithDisc() {
        Engine& e = Start();
        fs::create_directories(Root() / "empty");
        fs::create_directories(Root() / "disc");
        WriteHost(Root() / "disc" / "DISC.DAT", "on the disc");
        Host().Files().MapDrive('Q', Root() / "empty");
        Host().Files().MapDrive('E', Root() / "disc");
        e.config[16] = W("KORVA");
        e.config[17] = W("ＣＤ－ＲＯＭの入っているドライブを指定して下さい。");
        e.paths.cdromDir = "Q:\\";
        return e;
    }
};

TEST_F(CdromPromptTest, NotShownWithoutItsConditions) {
    struct Case {
        const char* what;
        std::string name, cdromDir;
        int prompt;
    };
    const std::vector<Case> cases = {
        {"folder part", "SUB\\DISC.DAT", "Q:\\", 1},
        {"no CD-ROM folder", "DISC.DAT", "", 1},
        {"prompt flag 0", "DISC.DAT", "Q:\\", 0},
    };
    Engine& e = StartWithDisc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.paths.cdromDir = c.cdromDir;
        // Queued although no dialog may appear: if one did, this answer would lead to the file and
        // the open would succeed, which the next check would catch.
        Reply(IdOk, "E:\\");
        EXPECT_FALSE(OpenDataFile(e, c.name, kGenericRead, c.prompt).IsOpen());
        EXPECT_EQ(Dialogs(), 0u);
    }
}

TEST_F(CdromPromptTest, OkWithTheRightFolderOpensAndStoresIt) {
    Engine& e = StartWithDisc();
    Reply(IdOk, "E:\\NOWHERE"); // no such folder: asked again
    Reply(IdOk, "E:");          // the backslash is added
    // Taken before the open, because each showing of the dialog adds one level to the script
    // stack.
    int depth = e.vm.depth;
    HostFile f = OpenDataFile(e, "DISC.DAT", kGenericRead, 1);
    ASSERT_TRUE(f.IsOpen());
    ASSERT_EQ(Dialogs(), 2u);
    const RecordedBox& first = Host().Boxes()[0];
    EXPECT_EQ(first.dialogKind, DialogKind::FolderInput);
    // The dialog opens with the present folder filled in. After a wrong answer it shows that
    // answer, completed with a backslash, so the player can correct it.
    EXPECT_EQ(first.dialogTextIn, "Q:\\");
    EXPECT_EQ(Cp932ToUtf8(*first.request.caption), "KORVA");
    EXPECT_EQ(Cp932ToUtf8(first.request.text),
              "ＣＤ－ＲＯＭの入っているドライブを指定して下さい。");
    EXPECT_EQ(Host().Boxes()[1].dialogTextIn, "E:\\NOWHERE\\");
    EXPECT_EQ(e.paths.cdromDir, "E:\\");
    EXPECT_EQ(e.vm.depth, depth + 2); // one release wait per showing
    std::string stored;
    // The accepted folder is also written to the registry, under the value named by entry 15 of
    // the profile's string table.
    ASSERT_EQ(RegGetValue(e, e.profile.stringTable[15], stored, 256), 1);
    EXPECT_EQ(stored, "E:\\");
}

TEST_F(CdromPromptTest, CancelKeepsTheEditedFolderAndRepeatsAreBounded) {
    Engine& e = StartWithDisc();
    Reply(IdCancel, "Z:\\TYPED");
    EXPECT_FALSE(OpenDataFile(e, "DISC.DAT", kGenericRead, 1).IsOpen());
    // Cancel keeps the typed text exactly as it was, without the added backslash, and does not try
    // to open the file there.
    EXPECT_EQ(e.paths.cdromDir, "Z:\\TYPED");
    EXPECT_EQ(Dialogs(), 1u);

    e.paths.cdromDir = "Q:\\";
    // Two more answers than the limit allows, so the count below is ended by the limit and not by
    // a lack of replies. The extra 1 in it is the cancelled dialog from before.
    for (int i = 0; i < kMaxCdromPrompts + 2; ++i)
        Reply(IdOk, "Q:\\");
    EXPECT_FALSE(OpenDataFile(e, "DISC.DAT", kGenericRead, 1).IsOpen());
    EXPECT_EQ(Dialogs(), 1u + kMaxCdromPrompts);
}

TEST_F(FileLayerTest, WritesFollowTheInstallFolderRule) {
    Engine& e = Start();
    const Bytes data = B("saved");
    // No install folder: relative to the current directory.
    ASSERT_EQ(WriteBufferToFile(e, "A.SAV", data.data(), 5, 1), 1);
    EXPECT_EQ(ReadHost(DriveC() / "A.SAV"), "saved");
    // From here on names without a folder part go to C:\GAME. The search for reading tries that
    // folder too, so B.SAV can be loaded back by its bare name.
    e.paths.installDir = "C:\\GAME\\";
    ASSERT_EQ(WriteBufferToFile(e, "B.SAV", data.data(), 5, 1), 1);
    EXPECT_EQ(ReadHost(GameDir() / "B.SAV"), "saved");
    // A folder part: the name as it is.
    ASSERT_EQ(WriteBufferToFile(e, "C:\\C.SAV", data.data(), 5, 1), 1);
    EXPECT_EQ(ReadHost(DriveC() / "C.SAV"), "saved");
    // The written file reads back through the search path.
    TextBuffer slot;
    ASSERT_EQ(LoadFile(e, "B.SAV", slot, 2), 1);
    EXPECT_EQ(*slot, data);
    // Creation fails quietly without the prompt flag, asks with it.
    EXPECT_EQ(CreateOpenFile(e, "C:\\NOPE\\D.SAV", 0), -1);
    EXPECT_TRUE(Host().Boxes().empty());
    Reply(IdCancel);
    EXPECT_EQ(WriteBufferToFile(e, "C:\\NOPE\\D.SAV", data.data(), 5, 1), 0);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"C:\\NOPE\\D.SAV が create できません (TEST.SO4)"});
}

TEST_F(FileLayerTest, AFailedWriteLeavesThePreviousFile) {
    Engine& e = Start();
    WriteHost(DriveC() / "KEEP.SAV", "previous");
    // Creating starts a new file under a temporary name; CloseOpenFile puts it in place of the old
    // one. Until then the earlier content stays readable.
    ASSERT_EQ(CreateOpenFile(e, "C:\\KEEP.SAV", 1), 0);
    std::uint32_t written = 0;
    ASSERT_EQ(WriteOpenFile(e, "new", 3, written, 1), 1);
    EXPECT_EQ(ReadHost(DriveC() / "KEEP.SAV"), "previous"); // not in place before the close
    EXPECT_EQ(CloseOpenFile(e), 1);
    EXPECT_EQ(ReadHost(DriveC() / "KEEP.SAV"), "new");

    // Without the prompt flag the failure is only the result; with it, Cancel
    // closes the file. Either way the previous file stays.
    for (int prompt : {0, 1}) {
        SCOPED_TRACE(prompt);
        ASSERT_EQ(CreateOpenFile(e, "C:\\KEEP.SAV", 1), 0);
        // Queued in both rounds, but with prompt 0 nothing asks, so only the second round shows a
        // box.
        Reply(IdCancel);
        {
            // Makes host writes fail while it lives. The inner block ends it before the close and
            // the read that follow.
            FileSizeLimit full(0);
            EXPECT_EQ(WriteOpenFile(e, "lost", 4, written, prompt), 0);
        }
        // Closing reports 1 even after the failed write, and still does not put the unfinished
        // file in place.
        EXPECT_EQ(CloseOpenFile(e), 1);
        EXPECT_EQ(ReadHost(DriveC() / "KEEP.SAV"), "new");
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"C:\\KEEP.SAV が書き込めません (TEST.SO4)"});
    // No temporary file is left behind.
    EXPECT_EQ(Host().Files().List("C:\\KEEP.SAV*").size(), 1u);
}

// The box names the Windows path; the debug log says where that is on the
// host and why the host refused.
TEST_F(FileLayerTest, ARefusedWriteNamesTheHostPathAndTheReasonInTheLog) {
    Engine& e = Start();
    WriteHost(DriveC() / "LOCKED.SAV", "kept");
    fs::permissions(DriveC() / "LOCKED.SAV", fs::perms::owner_read);
    // One reply is enough, since only the first creation is called with the prompt flag.
    Reply(IdCancel);
    EXPECT_EQ(CreateOpenFile(e, "C:\\LOCKED.SAV", 1), -1);
    EXPECT_EQ(CreateOpenFile(e, "C:\\NONE\\NEW.SAV", 0), -1);
    ASSERT_EQ(CreateOpenFile(e, "C:\\FULL.SAV", 0), 0);
    std::uint32_t written = 0;
    {
        FileSizeLimit full(0);
        EXPECT_EQ(WriteOpenFile(e, "lost", 4, written, 0), 0);
    }
    CloseOpenFile(e);

    const std::string host = DriveC().string();
    // Three kinds of line: a refusal found before writing, with the host path; a folder that has
    // no host path to show; and an error of the host system in its own words. Each is logged
    // whether or not a box was shown.
    EXPECT_EQ(DebugLines(),
              (std::vector<std::string>{
                  "write refused: C:\\LOCKED.SAV (" + host + "/LOCKED.SAV): the file is read-only",
                  "write refused: C:\\NONE\\NEW.SAV: no host folder: a folder of the path does "
                  "not exist or its drive is not mapped",
                  "write refused: C:\\FULL.SAV (" + host + "/FULL.SAV): File too large"}));
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"C:\\LOCKED.SAV が create できません (TEST.SO4)"});
    EXPECT_EQ(ReadHost(DriveC() / "LOCKED.SAV"), "kept");
}

TEST_F(FileLayerTest, FindFilesListsAndClosesAtTheEnd) {
    Engine& e = Start();
    WriteGameFile("SAVE1.DAT", "1");
    WriteGameFile("SAVE2.DAT", "22");
    WriteGameFile("OTHER.TXT", "");
    // 2001-02-03 04:05:06 UTC, a Saturday.
    struct timespec times[2] = {{981173106, 0}, {981173106, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (GameDir() / "SAVE1.DAT").c_str(), times, 0), 0);

    // The pattern is in lower case and the files are not, so matching ignores case. The question
    // mark takes one character, which admits SAVE1 and SAVE2 and leaves OTHER.TXT out.
    ASSERT_EQ(FindFilesFirst(e, "C:\\GAME\\save?.dat"), 1);
    std::string name;
    // The result is one more than the name's nine characters, as it would be with a closing NUL
    // counted.
    EXPECT_EQ(FindFilesName(e, name), 10);
    EXPECT_EQ(name, "SAVE1.DAT");
    EXPECT_EQ(FindFilesAttributes(e), kAttrArchive);
    // Preset to a value other than 0, so the check below shows that the call really writes the
    // high half of the size.
    std::uint32_t high = 7;
    EXPECT_EQ(FindFilesSize(e, high), 1u);
    EXPECT_EQ(high, 0u);
    // The write time is given in local time, so the zone is set to UTC around that one call. The
    // old value is copied first, because setenv may change what the pointer from getenv refers to.
    const char* oldTz = std::getenv("TZ");
    std::string savedTz = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::array<std::int32_t, 8> parts{};
    FindFilesWriteTime(e, parts);
    oldTz ? ::setenv("TZ", savedTz.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
    // The order is year, month, weekday, day, hour, minute, second, milliseconds; the 6 in third
    // place is Saturday.
    EXPECT_EQ(parts, (std::array<std::int32_t, 8>{2001, 2, 6, 3, 4, 5, 6, 0}));

    ASSERT_EQ(FindFilesNext(e), 1);
    FindFilesName(e, name);
    EXPECT_EQ(name, "SAVE2.DAT");
    // Running out of matches closes the search by itself, and a further call on the closed search
    // just returns 0 again.
    EXPECT_EQ(FindFilesNext(e), 0);
    EXPECT_FALSE(e.findFiles.open);
    EXPECT_EQ(FindFilesNext(e), 0);
    EXPECT_EQ(FindFilesFirst(e, "C:\\GAME\\*.XYZ"), 0);
}

} // namespace
} // namespace korva
