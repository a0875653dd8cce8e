// What all commands share: the opcode map, the library dispatchers, the
// optional result variable, the Retry/Cancel loop and the command buffers.
#include "commands/command_conventions.h"
#include "commands/command_table.h"
#include "commands/library_dispatch.h"
#include "commands/opcode_families.h"
#include "commands/opcode_map.h"
#include "core/engine.h"
#include "core/interpreter.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/startup.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <gmock/gmock.h>

#include <set>
#include <string_view>

#include <string>
#include <vector>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Adds a way to tell whether two probes ran in the same slice of the interpreter.
class ConventionsTest : public EngineFixture {
  protected:
    // The count grows as the host delivers messages, so equal counts at two probes mean that no
    // message came between them. The cast is unchecked and relies on the fixture's engines having
    // a HeadlessHost.
    std::uint32_t Messages(Engine& e) {
        return static_cast<HeadlessHost&>(e.host).MessagesDelivered();
    }
};

// --- The opcode map ---------------------------------------------------------

TEST_F(ConventionsTest, BaseCommandsFillTheirRangeButTheFreeSlots) {
    // Comparing two truth values checks both directions at once: the listed slots must be free or
    // libraries, and no other slot in the range may be.
    for (std::uint32_t op = 0x000; op <= 0x0DF; ++op) {
        SCOPED_TRACE(op);
        OpcodeFamily f = FamilyOf(op);
        bool freeSlot = op == 0x026 || op == 0x04E || op == 0x090 || op == 0x0A7;
        EXPECT_EQ(f == OpcodeFamily::Free, freeSlot);
        EXPECT_NE(f, OpcodeFamily::None);
        EXPECT_EQ(f == OpcodeFamily::Library, op == 0x0D0 || op == 0x0D1);
    }
    for (std::uint32_t op = 0x0E0; op <= 0x0E7; ++op)
        EXPECT_NE(LibAtOpcode(static_cast<std::uint16_t>(op)), nullptr);
    // Samples from the higher ranges, including gaps that must belong to no family.
    EXPECT_EQ(FamilyOf(0x0EB), OpcodeFamily::None);
    EXPECT_EQ(FamilyOf(0x104), OpcodeFamily::None);
    EXPECT_EQ(FamilyOf(0x110), OpcodeFamily::Palette);
    EXPECT_EQ(FamilyOf(0x31F), OpcodeFamily::Extension);
    EXPECT_EQ(FamilyOf(0x496), OpcodeFamily::StringOps);
    EXPECT_EQ(FamilyOf(0x50C), OpcodeFamily::None);
    EXPECT_EQ(FamilyOf(0x1000), OpcodeFamily::Skipped);
}

// No fill function puts a handler outside its family's slots, the free slots
// stay undefined and every library slot holds its dispatcher, in both programs.
TEST_F(ConventionsTest, EveryHandlerLiesInAFamilyOfTheMap) {
    // Pairs each program's profile with the function that fills its table, so both go through the
    // same checks.
    struct Program {
        const ProgramProfile& profile;
        void (*fill)(Engine&);
    } programs[] = {{KorvaProfile(), &FillKorvaOpcodeTable},
                    {PeltanProfile(), &FillPeltanOpcodeTable}};
    for (const Program& p : programs) {
        Engine& e = NewEngine(p.profile);
        // The reset has to come before the fill: it lays down the state that slots without a
        // command keep, and the fill writes over it.
        ResetOpcodeTable(e);
        p.fill(e);
        for (std::uint32_t op = 0; op < kOpcodeSlots; ++op) {
            Handler h = e.opcodeTable[op];
            OpcodeFamily f = FamilyOf(op);
            SCOPED_TRACE(op);
            // The check goes one way only. A slot inside a real family may still be undefined, as
            // a program need not fill every command the map knows.
            if (f == OpcodeFamily::None || f == OpcodeFamily::Free) {
                EXPECT_EQ(h, &UndefinedCommand);
            }
            // Library slots are checked apart from the families, because they must hold their own
            // library's dispatcher and not just some handler.
            if (const CommandLibInfo* lib = LibAtOpcode(static_cast<std::uint16_t>(op))) {
                EXPECT_EQ(h, LibDispatcher(lib->lib));
            }
        }
    }
}

// The assembler writes what the command table says: every row must name an
// opcode of a family, and library rows a sub-command their library has.
TEST_F(ConventionsTest, CommandTableRowsAgreeWithTheMap) {
    // The set keeps views into the table's names and does not copy them; insert reports false for
    // a name that is already there.
    std::set<std::string_view> names;
    for (const CommandInfo& c : CommandTable()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(names.insert(c.name).second) << "a second row named " << c.name;
        OpcodeFamily f = FamilyOf(c.opcode);
        EXPECT_NE(f, OpcodeFamily::None);
        EXPECT_NE(f, OpcodeFamily::Free);
        const CommandLibInfo* lib = LibAtOpcode(c.opcode);
        // KORVA's extension opcodes read a sub-command byte without being a
        // library of the dispatcher.
        const bool extension = f == OpcodeFamily::Extension && c.lib == LibKind::Byte;
        // A row names a library exactly when its opcode is a library slot or a byte-type
        // extension; a mismatch either way fails.
        EXPECT_EQ(lib != nullptr || extension, c.lib != LibKind::None);
        if (lib && c.lib != LibKind::None) {
            EXPECT_EQ(c.lib, lib->kind);
            // Sub-commands count from 0, so the library's count is itself the first invalid
            // number.
            EXPECT_LT(c.subCommand, lib->count);
        }
    }
}

// --- Library dispatch -------------------------------------------------------

TEST_F(ConventionsTest, UndefinedSubCommandsWarnAndSkipToTheNextInstruction) {
    struct Case {
        const char* instruction;
        const char* box; // nullptr: skipped without a box
    } cases[] = {
        {".op 0x0E1 B:33, V:1, V:2", "mixer lib:未定義命令です"},
        {".op 0x0E1 B:0x80, T:\"xyz\"", "mixer lib:未定義命令です"},
        {".op 0x0E0 B:255", "icon lib:未定義命令です"},
        {".op 0x0E0 B:21, V:R5 + 1", "icon lib:未定義命令です"},
        {".op 0x0E2 B:17", "system status lib:未定義命令です"},
        {".op 0x0E3 B:34, T:\"a\", T:\"b\"", "file/time lib:未定義命令です"},
        {".op 0x0E4 B:12", "cdda/avi lib:未定義命令です"},
        {".op 0x0E5 B:-1", "system/mouse lib:未定義命令です"},
        {".op 0x0E6 B:10, V:1", "system/mouse lib:未定義命令です"},
        {".op 0x0E7 B:8", "mes lib:未定義命令です"},
        {".op 0x0D0 D:1, V:5, V:6", "save grph:未定義命令です"},
        {".op 0x0D1 D:42, V:1, V:2", nullptr},
        {".op 0x0D1 D:0xFFFFFFFF, T:\"a\"", nullptr},
    };
    // Script and expected boxes are built in the same loop, so a new case needs only its row. The
    // probe after each instruction is run only if the skip ended at the right byte.
    std::string source;
    std::vector<std::string> boxes;
    for (const Case& c : cases) {
        source += std::string(c.instruction) + "\n.op 0x3F0\n";
        if (c.box)
            boxes.push_back(std::string(c.box) + " (INIT.SO4)");
    }
    WriteScript("INIT.SO4", source + "_end\n");
    int probes = 0;
    gProbe = [&](Engine&) { ++probes; };
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    // Each probe ran, so each skip landed exactly on the next instruction.
    EXPECT_EQ(probes, static_cast<int>(std::size(cases)));
    // The list is compared in order and length, so the two cases without a text must not have
    // raised a box either.
    EXPECT_THAT(BoxTexts(), ElementsAreArray(boxes));
    // The box only informs: there is no Retry or Cancel, and the script goes on afterwards.
    for (const RecordedBox& b : Host().Boxes()) {
        EXPECT_EQ(b.request.buttons, BoxButtons::Ok);
        EXPECT_EQ(b.request.icon, BoxIcon::Warning);
    }
}

// A handler must read exactly the operands its instruction carries; reading fewer would leave the
// interpreter in the middle of the instruction.
int StoreIntoR20(Engine& e) {
    SetVar(e, 20, EvalInt(e));
    return 0;
}
// The two reads may happen in either order, which does not matter to a sum: 20 and 2 give 22.
int StoreIntoR21(Engine& e) {
    SetVar(e, 21, EvalInt(e) + EvalInt(e));
    return 0;
}
// Returning 1 ends the slice after the operand has been read, so the script resumes at the next
// instruction.
int YieldAfterOperand(Engine& e) {
    SetVar(e, 22, EvalInt(e));
    return 1;
}

// Runs handlers through three dispatchers and looks at the variables and the message count before,
// between and after them.
TEST_F(ConventionsTest, FilledSubCommandsRunOnTheirOperandsAndReturnTheirResult) {
    WriteScript("INIT.SO4", ".op 0x3F0\n"
                            ".op 0x0E1 B:32, V:11\n"
                            ".op 0x0D1 D:41, V:20, V:2\n"
                            ".op 0x3F0\n"
                            ".op 0x0E7 B:0, V:33\n"
                            ".op 0x3F0\n"
                            "_end\n");
    std::vector<std::uint32_t> messages;
    std::vector<std::int32_t> values;
    gProbe = [&](Engine& e) {
        // RunProgram makes the engine itself, so the handlers can only be installed from inside
        // the running script. The empty list marks the first probe, which comes before the
        // sub-commands are used.
        if (messages.empty()) {
            EXPECT_TRUE(SetLibSubCommand(e, CommandLib::MixerLib, 32, &StoreIntoR20));
            // The mixer library's last sub-command is 32; 33 lies past its end and is refused, not
            // added.
            EXPECT_FALSE(SetLibSubCommand(e, CommandLib::MixerLib, 33, &StoreIntoR20));
            EXPECT_TRUE(SetLibSubCommand(e, CommandLib::GraphLib, 41, &StoreIntoR21));
            EXPECT_TRUE(SetLibSubCommand(e, CommandLib::MesLib, 0, &YieldAfterOperand));
        }
        messages.push_back(Messages(e));
        // Each of the three probes adds R20, R21 and R22, so the nine values read as three rows of
        // three.
        for (int v : {20, 21, 22})
            values.push_back(GetVar(e, v));
    };
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    EXPECT_TRUE(Host().Boxes().empty());
    ASSERT_EQ(messages.size(), 3u);
    // The first row is untouched, the second has 11 and 22 from the first two handlers, and the
    // third adds the 33.
    EXPECT_THAT(values, ElementsAre(0, 0, 0, 11, 22, 0, 11, 22, 33));
    EXPECT_EQ(messages[0], messages[1]); // sub-commands returning 0 go on in the slice
    EXPECT_NE(messages[1], messages[2]); // the one returning 1 ended it
}

// --- The optional result variable and the Retry/Cancel loop ----------------

TEST_F(ConventionsTest, AGivenResultVariableGetsZeroOrOneWithoutABox) {
    WriteGameFile("THERE.DAT", "x");
    // Both variables start at 5, a value the command does not store, so a variable still unwritten
    // can be recognised.
    WriteScript("INIT.SO4", "_let R10, 5\n_let R11, 5\n"
                            ".op 0x3F4 T:\"THERE.DAT\", R:R10\n.op 0x3F0\n"
                            ".op 0x3F4 T:\"MISSING.DAT\", R:R11\n.op 0x3F0\n"
                            "_end\n");
    std::vector<std::int32_t> seen;
    gProbe = [&](Engine& e) {
        // Four values per probe: the two variables, the fatal flag, and the number of the variable
        // the last command named.
        seen.insert(seen.end(),
                    {GetVar(e, 10), GetVar(e, 11), e.resultVarRequestFatal, e.resultVarRequest});
    };
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    EXPECT_TRUE(Host().Boxes().empty());
    // After the first file R10 is 0 and R11 still 5, with request 10; after the missing one R11 is
    // 1, with request 11. The fatal flag stays 0 because a variable was given.
    EXPECT_THAT(seen, ElementsAre(0, 5, 0, 10, 0, 1, 0, 11));
}

// Cancel ends the run with the failure code instead of 0, and the instruction after the command is
// not reached.
TEST_F(ConventionsTest, WithoutAResultVariableCancelEndsTheProgram) {
    WriteScript("INIT.SO4", ".op 0x3F4 T:\"MISSING.DAT\"\n.op 0x3F0\n_end\n");
    int probes = 0;
    gProbe = [&](Engine& e) {
        EXPECT_EQ(e.resultVarRequestFatal, 1);
        ++probes;
    };
    Reply(IdCancel);
    EXPECT_EQ(RunProgram(KorvaTestProfile()), kExitFailure);
    EXPECT_EQ(probes, 0);
    EXPECT_THAT(BoxTexts(), ElementsAre("MISSING.DAT が見つかりません (INIT.SO4)"));
    EXPECT_EQ(Host().Boxes()[0].request.buttons, BoxButtons::RetryCancel);
    EXPECT_EQ(Host().Boxes()[0].request.icon, BoxIcon::Warning);
    // The window is still taken down in order, although the program ended in the middle of a
    // script.
    EXPECT_TRUE(Host().Windows().front().destroyed);
}

// The box handler creates the file before the Retry answer takes effect, so the second try finds
// it.
TEST_F(ConventionsTest, ARetryThatSucceedsGoesOnInTheSameSlice) {
    WriteScript("INIT.SO4", ".op 0x3F0\n.op 0x3F4 T:\"LATE.DAT\"\n.op 0x3F0\n_end\n");
    // The user puts the file in place while the box is open, then answers Retry.
    Options().onBox = [&](const RecordedBox&) { WriteGameFile("LATE.DAT", "x"); };
    Reply(IdRetry);
    std::vector<std::uint32_t> messages;
    gProbe = [&](Engine& e) { messages.push_back(Messages(e)); };
    EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre("LATE.DAT が見つかりません (INIT.SO4)"));
    // Asserted rather than expected, because the next line indexes both entries.
    ASSERT_EQ(messages.size(), 2u);
    // Equal counts show that the retry loops inside the command and does not run the instruction
    // again in a later slice.
    EXPECT_EQ(messages[0], messages[1]);
}

// --- Command buffers ----------------------------------------------------------

TEST_F(ConventionsTest, FileNameRowsListTheScriptSlotsAndTheCommandBuffers) {
    Engine& e = NewEngine();
    e.textSlots[0] = "MAIN.SO4";
    e.textSlots[5] = "KEY.SO4";
    e.libName = "LIB.SO4";
    // Filling one buffer puts a known text at row 17, well inside the buffer part of the list.
    ExpandIntoNameBuffer(e, NameBuffer::CopyFile2, "B.DAT");
    const char* const labels[] = {
        "so4 file",
        "so4 gosub_text",
        "so4 menu_event",
        "so4 exit_event",
        "so4 timer_event",
        "so4 key_event",
        "filename_load_grph16",
        "filename_load_grph256",
        "filename_load_grph24b",
        "filename_exist_file",
        "filename_save_reg",
        "filename_load_reg",
        "filename_save_game",
        "filename_load_game",
        "filename_create_process1",
        "filename_create_process2",
        "filename_copy_file1",
        "filename_copy_file2",
        "filename_delete_file",
        "filename_program_manager",
        "filename_load_wav",
        "filename_copy_file_lzss1",
        "filename_copy_file_lzss2",
        "filename_copy_file_meter1",
        "filename_copy_file_meter2",
        "filename_save_sprite0",
        "filename_save_sprite1",
        "filename_load_sprite0",
        "filename_load_sprite1",
        "filename_save_grph",
        "filename_lib",
    };
    auto rows = FileNameRows(e);
    std::vector<std::string> seen;
    for (const FileNameRow& r : rows)
        seen.push_back(r.label);
    EXPECT_THAT(seen, ElementsAreArray(labels));
    // Samples the first and last text slot, one buffer and the library row, which would expose a
    // shift between the parts.
    EXPECT_EQ(*rows[0].text, "MAIN.SO4");
    EXPECT_EQ(*rows[5].text, "KEY.SO4");
    EXPECT_EQ(*rows[17].text, "B.DAT");
    EXPECT_EQ(*rows[30].text, "LIB.SO4");
    EXPECT_EQ(NameBufferLabel(NameBuffer::CopyFile2), std::string("filename_copy_file2"));
}

// Texts are expanded before they are stored, and each buffer is filled without touching the
// others.
TEST_F(ConventionsTest, BuffersKeepTheExpandedTextCutToTheirSize) {
    Engine& e = NewEngine();
    // The expansion below reads R10, so the variables must have their storage first.
    e.scriptVars.assign(4000, 0);
    e.scriptVars[10] = 3;
    // The code $AR10 is replaced by the value of R10, so the 3 set above makes the name SAVE3.DAT.
    EXPECT_EQ(ExpandIntoNameBuffer(e, NameBuffer::SaveGame, "SAVE$AR10.DAT"), "SAVE3.DAT");
    EXPECT_EQ(NameBufferText(e, NameBuffer::SaveGame), "SAVE3.DAT");
    // An overlong text is cut without an error to one byte less than the buffer size, which leaves
    // room for a closing NUL.
    EXPECT_EQ(ExpandIntoNameBuffer(e, NameBuffer::LoadGame, std::string(300, 'a')).size(),
              kNameBufferBytes - 1);
    EXPECT_EQ(ExpandIntoSharedBuffer(e, 1, std::string(5000, 'b')).size(),
              kSharedTextBufferBytes - 1);
    // The returned text and the stored one must both be cut; the line above looks only at the
    // return value.
    EXPECT_EQ(e.commandBuffers.shared[1].size(), kSharedTextBufferBytes - 1);
    EXPECT_EQ(NameBufferText(e, NameBuffer::SaveGame), "SAVE3.DAT"); // kept
}

} // namespace
} // namespace korva::test
