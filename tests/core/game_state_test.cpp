// Saved games: state files written and read back in their three forms, the
// in-memory snapshot and its copy opcodes, and damaged or failing files.
#include "core/game_state.h"

#include "core/engine.h"
#include "core/game_state_snapshot.h"
#include "core/sjis_text.h"
#include "core/startup.h"
#include "fixtures/state_writer.h"
#include "support/engine_fixture.h"
#include "support/file_size_limit.h"
#include "support/test_commands.h"

#include <gmock/gmock.h>

#include <functional>

namespace korva::test {
namespace {

using fixtures::ReadStateFile;
using fixtures::StateFile;
using fixtures::StateForm;
using fixtures::StateImage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// The running program's N (start-up entry 4 of DefaultConfigLines).
constexpr std::size_t kSecondVars = 1000;
// 1000 first variables and N second variables at four bytes each, then the 260-byte main-script
// name: 4 * (1000 + 1000) + 260 = 8260 bytes.
constexpr std::size_t kImageSize = 4 * (1000 + kSecondVars) + 260;

// Tests take one of two routes. RunWithProbes runs a whole program, so the state functions are
// called between the instructions of a live script; Small gives an engine without a run, for tests
// that call them directly and compare files byte by byte.
class GameStateTest : public EngineFixture {
  protected:
    // Runs the script as the start script; the n-th probe instruction calls
    // steps[n].
    void RunWithProbes(const std::string& source, std::vector<std::function<void(Engine&)>> steps) {
        // The default lines fix N at 1000, which kSecondVars and the addresses in the tests rely
        // on.
        WriteConfig(DefaultConfigLines());
        WriteScript("INIT.SO4", source);
        std::size_t next = 0;
        gProbe = [&](Engine& e) {
            // The assertion leaves just the lambda, so a script with too many probes fails the
            // test without indexing past the end of steps.
            ASSERT_LT(next, steps.size());
            steps[next++](e);
        };
        EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
        // Catches the opposite case: a script that ended early would otherwise skip its last
        // steps, and their expectations, unnoticed.
        EXPECT_EQ(next, steps.size());
    }
    // An engine that has not started, saving N = 3 variables from 2000.
    Engine& Small() {
        Engine& e = NewEngine();
        // N is read from this entry as text. With N = 3 the second block is the addresses 2000 to
        // 2002.
        e.config[4] = "3";
        // 2010 variables hold both saved blocks, 0 to 999 and 2000 to 2002, with a few to spare
        // behind them.
        e.scriptVars.assign(2010, 0);
        return e;
    }
};

// Bare is the image alone, Stored puts a four-byte header before it, and Packed puts the same kind
// of header before a compressed block.
enum class Form { Bare, Stored, Packed };

class GameStateFormTest : public GameStateTest, public ::testing::WithParamInterface<Form> {};

// The first probe saves, the second overwrites the variables and the name and loads them again,
// both inside one run. After the run the file itself is taken apart, so a save and a load that
// share the same mistake in the layout do not pass together.
TEST_P(GameStateFormTest, GameComesBackFromItsFile) {
    const Form form = GetParam();
    // 0x5C alone is the backslash, so code that looks for path separators byte by byte would cut
    // this name in two.
    const std::string name = Sjis("表示.SO4"); // 0x5C as a trail byte
    auto save = [&](Engine& e) {
        return form == Form::Bare ? SaveStateRaw(e, "SAVE1.DAT", 1)
                                  : SaveState(e, "SAVE1.DAT", form == Form::Packed, 1);
    };
    auto load = [&](Engine& e) {
        return form == Form::Bare ? LoadStateRaw(e, "SAVE1.DAT") : LoadState(e, "SAVE1.DAT");
    };
    RunWithProbes(".op 0x3F0\n.op 0x3F0\n_end",
                  {[&](Engine& e) {
                       auto& v = e.scriptVars;
                       // The values sit on the edges of the saved blocks: 0 and 999 for the first,
                       // 2000 and 2999 for the second with N = 1000. A negative value and the
                       // largest one show that all 32 bits survive.
                       v[0] = 7, v[5] = -5, v[999] = 999, v[2000] = 2000, v[2999] = 0x7FFFFFFF;
                       v[1500] = 1500, v[3000] = 3000; // engine and working variables
                       e.textSlots[0] = name;
                       EXPECT_EQ(save(e), 1);
                   },
                   [&](Engine& e) {
                       // Filling with -1 makes restored zeros visible: v[1] and v[2001] can read 0
                       // below because the load wrote them, not because they were never touched.
                       std::fill(e.scriptVars.begin(), e.scriptVars.end(), -1);
                       e.textSlots[0] = "OTHER.SO4";
                       EXPECT_EQ(load(e), 1);
                       auto& v = e.scriptVars;
                       EXPECT_THAT(
                           (std::vector<int>{v[0], v[1], v[5], v[999], v[2000], v[2001], v[2999]}),
                           ElementsAre(7, 0, -5, 999, 2000, 0, 0x7FFFFFFF));
                       // Only the saved blocks come back.
                       EXPECT_EQ(v[1500], -1);
                       EXPECT_EQ(v[3000], -1);
                       EXPECT_EQ(e.textSlots[0], name);
                   }});
    EXPECT_TRUE(Host().Boxes().empty());

    Bytes file = ReadHostFile(GameDir() / "SAVE1.DAT");
    Bytes image;
    if (form == Form::Bare) {
        // With no header to strip, the whole file must parse as an image.
        image = file;
    } else {
        auto contents = ReadStateFile(file);
        ASSERT_TRUE(contents);
        image = contents->image;
        if (form == Form::Stored) {
            EXPECT_THAT(Bytes(file.begin(), file.begin() + 4), ElementsAre(0x00, 0xFF, 0x80, 0x00));
            EXPECT_EQ(contents->form, StateForm::Stored);
        } else {
            // One PackedBlock whose length word is its total size; a game of
            // mostly zeros packs to a fraction of its image.
            EXPECT_EQ(file[3], 1);
            EXPECT_EQ(contents->form, StateForm::Packed);
            // The length word counts what follows the four-byte header, itself included.
            EXPECT_EQ(contents->lengthWord, file.size() - 4);
            // The bound is 8260 / 4 = 2065 bytes, loose enough not to pin the exact output of the
            // packer.
            EXPECT_LT(file.size(), kImageSize / 4);
        }
    }
    // The parser splits the image by N, so secondVars[999] is the variable at address 2999.
    auto parts = fixtures::ParseStateImage(image, kSecondVars);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->firstVars[5], -5);
    EXPECT_EQ(parts->secondVars[999], 0x7FFFFFFF);
    EXPECT_EQ(parts->mainScript, name);
}

// Gives the parameterised cases readable names in the test output in place of index numbers.
std::string FormName(const ::testing::TestParamInfo<Form>& info) {
    switch (info.param) {
    case Form::Bare:
        return "Bare";
    case Form::Stored:
        return "Stored";
    case Form::Packed:
        return "Packed";
    }
    // Reached just for a value outside the enumerators; the function must return something on that
    // path too.
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Forms, GameStateFormTest,
                         ::testing::Values(Form::Bare, Form::Stored, Form::Packed), FormName);

// Packing is asked for, yet the file must come out in the stored form, with 0 in the fourth header
// byte where a packed file has 1.
TEST_F(GameStateTest, DataThatDoesNotPackIsStored) {
    Engine& e = Small();
    // Values that repeat nowhere: the packed form would be larger.
    std::uint32_t x = 12345;
    // The generator works in unsigned arithmetic, where overflow wraps by definition; the signed
    // variables receive the finished value.
    for (auto& v : e.scriptVars) {
        x = x * 1103515245u + 12345u;
        v = static_cast<std::int32_t>(x);
    }
    ASSERT_EQ(SaveState(e, "NOISE.DAT", 1, 1), 1);
    Bytes file = ReadHostFile(GameDir() / "NOISE.DAT");
    // Header plus whole image: 4 + 4 * 1003 + 260 = 4276 bytes.
    ASSERT_EQ(file.size(), 4 + 4 * (1000 + 3) + 260);
    EXPECT_EQ(file[3], 0);
}

// Each bad file must give 0 and change neither a variable nor the script name, which means a load
// may not write into the engine until the whole image has proved good.
TEST_F(GameStateTest, ShortOrDamagedFilesLeaveTheGameAsItWas) {
    Engine& e = Small();
    const std::string saved = "SAVED.SO4";
    Bytes image = StateImage({3, {{1, 100}, {2002, 300}}, saved});
    Bytes stored = StateFile(image, StateForm::Stored);
    Bytes packed = StateFile(image, StateForm::Packed);
    // Takes its bytes by value, so the good files stay intact for the cases that follow.
    auto cut = [](Bytes b, std::size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    // Overwrites bytes 8 to 11, low byte first, which hold the unpacked size; the four header
    // bytes and the length word lie before them.
    auto withUnpackedSize = [](Bytes b, std::uint32_t u) {
        for (int i = 0; i < 4; ++i)
            b[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool bare;
        bool box; // the damaged-file box, or a quiet 0
    };
    // The image is 4272 bytes here, so the case that unpacks short announces 4264. The absurd size
    // is close to 2 GB and must be turned down with the same box. The last two files fail at the
    // header, the first by its third byte, 0x81 where a state file has 0x80, and count as no state
    // file at all: 0 and no box.
    const std::vector<Case> cases = {
        {"bare, one byte short", cut(image, 1), true, true},
        {"bare, empty", {}, true, true},
        {"stored, one byte short", cut(stored, 1), false, true},
        {"packed, block cut", cut(packed, 1), false, true},
        {"packed, unpacks short of the image",
         withUnpackedSize(cut(packed, 9), static_cast<std::uint32_t>(image.size() - 8)), false,
         true},
        {"packed, absurd unpacked size", withUnpackedSize(packed, 0x7FFFFFF0), false, true},
        {"not a state file", {0x00, 0xFF, 0x81, 0x00, 1, 2, 3, 4}, false, false},
        {"shorter than its header", {0x00, 0xFF, 0x80}, false, false},
    };
    // The check only holds if the good files do load.
    WriteGameFile("GOOD.DAT", packed);
    ASSERT_EQ(LoadState(e, "GOOD.DAT"), 1);
    ASSERT_EQ(e.scriptVars[2002], 300);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A load that stopped halfway would leave some variable different from 9, and the count
        // below would fall short of the vector's size.
        std::fill(e.scriptVars.begin(), e.scriptVars.end(), 9);
        e.textSlots[0] = "TEST.SO4";
        WriteGameFile("BAD.DAT", c.file);
        // Boxes pile up over the loop, so each case is measured against the number shown before
        // it.
        std::size_t before = Host().Boxes().size();
        EXPECT_EQ(c.bare ? LoadStateRaw(e, "BAD.DAT") : LoadState(e, "BAD.DAT"), 0);
        EXPECT_EQ(std::count(e.scriptVars.begin(), e.scriptVars.end(), 9),
                  static_cast<long>(e.scriptVars.size()));
        EXPECT_EQ(e.textSlots[0], "TEST.SO4");
        if (c.box) {
            // An assertion that stops the test, because BoxText(before) needs that entry to exist.
            ASSERT_EQ(Host().Boxes().size(), before + 1);
            EXPECT_EQ(BoxText(before), "BAD.DAT が壊れています (TEST.SO4)");
        } else {
            EXPECT_EQ(Host().Boxes().size(), before);
        }
    }
}

// The terminator takes the last of the 260 bytes, which leaves 259 for the name, and a two-byte
// character may not be split by that cut.
TEST_F(GameStateTest, MainScriptNameEndsInsideItsBuffer) {
    Engine& e = Small();
    Bytes image = StateImage({3, {}, ""});
    // The name buffer is the tail of the image.
    const std::size_t nameAt = image.size() - 260;
    // No NUL in all 260 bytes, and byte 258 a lead byte whose trail would be
    // the buffer's last byte.
    std::fill(image.begin() + static_cast<long>(nameAt), image.end(), 'A');
    // 0x95 0x5C is one character in Shift JIS. Its trail at 259 gives way to the terminator, so
    // the lead at 258 must go too and 258 letters remain.
    image[nameAt + 258] = 0x95;
    image[nameAt + 259] = 0x5C;
    WriteGameFile("LONG.DAT", image);
    ASSERT_EQ(LoadStateRaw(e, "LONG.DAT"), 1);
    EXPECT_EQ(e.textSlots[0], std::string(258, 'A'));

    // Now byte 258 is a character of its own and stays: 258 + 1 = 259 bytes, the longest name the
    // buffer can give.
    image[nameAt + 258] = 'B';
    WriteGameFile("LONG.DAT", image);
    ASSERT_EQ(LoadStateRaw(e, "LONG.DAT"), 1);
    EXPECT_EQ(e.textSlots[0], std::string(258, 'A') + "B");
}

TEST_F(GameStateTest, ASaveThatFailsLeavesThePreviousFile) {
    Engine& e = Small();
    e.scriptVars[1] = 1;
    ASSERT_EQ(SaveState(e, "KEEP.DAT", 0, 0), 1);
    const Bytes previous = ReadHostFile(GameDir() / "KEEP.DAT");
    // The state now differs from the file, so a save that did reach KEEP.DAT would show in the
    // comparison.
    e.scriptVars[1] = 2;
    struct Case {
        const char* what;
        std::function<int()> save;
    };
    // The last argument decides whether a failed save asks the user: with 0 it returns 0 quietly,
    // with 1 it shows a box. The snapshot case takes a fresh snapshot first, since the save writes
    // that and not the live variables.
    const std::vector<Case> cases = {
        {"bare", [&] { return SaveStateRaw(e, "KEEP.DAT", 0); }},
        {"stored", [&] { return SaveState(e, "KEEP.DAT", 0, 0); }},
        {"stored, asking, cancelled", [&] { return SaveState(e, "KEEP.DAT", 0, 1); }},
        {"snapshot", [&] { return SetSaveGame2(e) && SaveSnapshot(e, "KEEP.DAT", 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Queued for each case, though a single one asks. A box from a quiet case would show up in
        // the list checked after the loop.
        Reply(IdCancel);
        {
            // The header fits, the image does not.
            FileSizeLimit limit(100);
            // The limit holds for the save alone; the inner scope ends before the file is read
            // back.
            EXPECT_EQ(c.save(), 0);
        }
        EXPECT_EQ(ReadHostFile(GameDir() / "KEEP.DAT"), previous);
    }
    // One box for four failed saves: the asking case, once, with no second attempt after Cancel.
    EXPECT_THAT(BoxTexts(), ElementsAre("KEEP.DAT が書き込めません (TEST.SO4)"));
    // No temporary file is left behind.
    EXPECT_EQ(Host().Files().List("C:\\GAME\\KEEP.DAT*").size(), 1u);

    // Without a snapshot there is nothing to write.
    FreeStateSnapshot(e);
    EXPECT_EQ(SaveSnapshotRaw(e, "KEEP.DAT", 1), 0);
    EXPECT_EQ(SaveSnapshot(e, "KEEP.DAT", 1, 1), 0);
    EXPECT_EQ(ReadHostFile(GameDir() / "KEEP.DAT"), previous);
}

// Snapshot addresses start at 1000 and run without a gap: 1005 is variable 5, and 2000 is the
// first value of the second block, variable 2000. The two optional numbers after the count are the
// source and target steps; both are 1 when left out, and a single number serves for both.
TEST_F(GameStateTest, SnapshotOpcodesCopyBetweenSnapshotAndVariables) {
    RunWithProbes(R"(
        .op 0x3F0
        _snapshot_to_vars R1005, R10, 3
        _snapshot_to_vars_by_value 2000, 20, 1
        _vars_to_snapshot R10, R1100, 3, 1, 2
        _vars_to_snapshot_by_value 1, 1200, 2
        _snapshot_copy R1005, R1300, 4, 0, 1
        _snapshot_copy_by_value 1005, 1400, 3, 2
        .op 0x3F0
        _end
    )",
                  {[](Engine& e) {
                       auto& v = e.scriptVars;
                       v[1] = 11, v[2] = 22, v[5] = 55, v[6] = 66, v[7] = 77, v[9] = 99;
                       v[101] = 101, v[2000] = 20;
                       ASSERT_EQ(SetSaveGame2(e), 1);
                       // Later changes of the live variables do not reach the
                       // snapshot, and R1005 names an address, not a value.
                       v[5] = v[6] = v[7] = 0;
                       // If the operand R1005 were read as a value, the copy would start at
                       // address 12345 and not at variable 5.
                       v[1005] = 12345;
                   },
                   [](Engine& e) {
                       auto& v = e.scriptVars;
                       // The first copy brought 55, 66 and 77 from the snapshot, although the live
                       // variables 5 to 7 had been cleared before it ran.
                       EXPECT_THAT((std::vector<int>{v[10], v[11], v[12], v[20]}),
                                   ElementsAre(55, 66, 77, 20));
                       auto snap = [&](std::vector<int> addresses) {
                           std::vector<int> values;
                           for (int a : addresses)
                               values.push_back(SnapshotValue(e, a));
                           return values;
                       };
                       // Target step 2 writes 1100, 1102 and 1104; 1101 between them keeps
                       // variable 101 from the time of the snapshot.
                       EXPECT_THAT(snap({1100, 1101, 1102, 1104}), ElementsAre(55, 101, 66, 77));
                       EXPECT_THAT(snap({1200, 1201}), ElementsAre(11, 22));
                       // Source step 0 repeats the value at 1005 four times.
                       EXPECT_THAT(snap({1300, 1301, 1302, 1303}), ElementsAre(55, 55, 55, 55));
                       // The lone step 2 applies to both sides: 1005, 1007 and 1009 go to 1400,
                       // 1402 and 1404, and 1401 stays 0.
                       EXPECT_THAT(snap({1400, 1401, 1402, 1404}), ElementsAre(55, 0, 77, 99));
                       // The live variables behind those addresses are untouched.
                       EXPECT_EQ(v[100], 0);
                       EXPECT_EQ(v[300], 0);
                   }});
    EXPECT_TRUE(Host().Boxes().empty());
    EXPECT_FALSE(E().stateSnapshot.image); // AppTerm freed it
}

// The 260 name bytes count as 65 more values, so the image has 1000 + 1000 + 65 = 2065 of them.
// Reads outside it give 0, writes outside it are dropped, and a huge or negative count may not run
// away.
TEST_F(GameStateTest, SnapshotCopiesOutsideTheImageAreDroppedAndBounded) {
    // Image values are addresses 1000 to 1000 + 1065 + N - 1 = 3064.
    RunWithProbes(
        R"(
        _snapshot_to_vars_by_value 1000, 10, 3
        .op 0x3F0
        _snapshot_copy_by_value 1000, 1001, 2147483647, 0, 1
        _vars_to_snapshot_by_value 0, 3064, 2147483647, 1, 0
        _vars_to_snapshot_by_value 5, 1003, 10, 1, -1
        _snapshot_to_vars_by_value 999999, 20, 2
        _snapshot_copy_by_value 1000, 1001, -5
        .op 0x3F0
        _end
    )",
        {[](Engine& e) {
             // No snapshot yet: the values read as 0.
             EXPECT_THAT((std::vector<int>{e.scriptVars[10], e.scriptVars[12]}), ElementsAre(0, 0));
             EXPECT_THAT(e.debugLog.lines, ::testing::Contains(HasSubstr("snapshot used before")));
             // 42 at variable 0 is the value the fill spreads. Variables 5 to 14 feed the falling
             // copy, and the 7s in 20 and 21 must be replaced by the zeros of a read far outside
             // the image.
             e.scriptVars[0] = 42;
             for (int n = 5; n < 15; ++n)
                 e.scriptVars[static_cast<std::size_t>(n)] = n;
             e.scriptVars[20] = e.scriptVars[21] = 7;
             ASSERT_EQ(SetSaveGame2(e), 1);
         },
         [](Engine& e) {
             auto snap = [&](std::vector<int> addresses) {
                 std::vector<int> values;
                 for (int a : addresses)
                     values.push_back(SnapshotValue(e, a));
                 return values;
             };
             // The fill ran to the image's end with the value at 1000;
             // the last copy to the fixed place 3064 read a variable
             // past ScriptVars; the falling copy stopped at 1000.
             EXPECT_THAT(snap({1000, 1001, 1002, 1003, 1004, 3063, 3064, 3065}),
                         ElementsAre(8, 7, 6, 5, 42, 42, 0, 0));
             EXPECT_THAT((std::vector<int>{e.scriptVars[20], e.scriptVars[21]}), ElementsAre(0, 0));
         }});
}

TEST_F(GameStateTest, ResetEngineFreesTheSnapshot) {
    Engine& e = Small();
    ASSERT_EQ(SetSaveGame2(e), 1);
    // 4 * 1003 + 260 = 4272 bytes, the size of the image for N = 3.
    EXPECT_EQ(e.stateSnapshot.image->size(), 4 * (1000 + 3) + 260u);
    ResetEngine(e);
    EXPECT_FALSE(e.stateSnapshot.image);
}

} // namespace
} // namespace korva::test
