/*
 * Holds the opcode map as a constant table of ranges and answers which family an opcode falls in.
 * The table is checked while compiling, and the lookup relies on what that check proves: rows in
 * rising order, without overlap, below 0x1000. Callers either walk the rows through the span or
 * ask for a single opcode. Nothing here changes at run time, so no call has to come before
 * another.
 */
#include "commands/opcode_families.h"

#include <iterator>

namespace korva {

namespace {

// The base commands are listed by family one row per run of opcodes; the
// end command's slots 0x000 and 0x001 stand apart.
constexpr OpcodeRange kMap[] = {
    {0x000, 0x001, OpcodeFamily::End},
    {0x002, 0x003, OpcodeFamily::Surfaces},
    {0x004, 0x007, OpcodeFamily::Images},
    {0x008, 0x008, OpcodeFamily::ScriptControl},
    {0x009, 0x016, OpcodeFamily::MessageText},
    {0x017, 0x017, OpcodeFamily::ScriptControl},
    {0x018, 0x018, OpcodeFamily::Surfaces},
    {0x019, 0x01C, OpcodeFamily::MessageText},
    {0x01D, 0x01E, OpcodeFamily::ScriptControl},
    {0x01F, 0x025, OpcodeFamily::MenusAndDialogs},
    {0x026, 0x026, OpcodeFamily::Free},
    {0x027, 0x02C, OpcodeFamily::ScriptControl},
    {0x02D, 0x032, OpcodeFamily::FilesAndSystem},
    {0x033, 0x033, OpcodeFamily::MenusAndDialogs},
    {0x034, 0x034, OpcodeFamily::Surfaces},
    {0x035, 0x03B, OpcodeFamily::FilesAndSystem},
    {0x03C, 0x03C, OpcodeFamily::Surfaces},
    {0x03D, 0x04A, OpcodeFamily::FilesAndSystem},
    {0x04B, 0x04D, OpcodeFamily::MenusAndDialogs},
    {0x04E, 0x04E, OpcodeFamily::Free},
    {0x04F, 0x055, OpcodeFamily::ScriptControl},
    {0x056, 0x059, OpcodeFamily::Media},
    {0x05A, 0x05C, OpcodeFamily::Surfaces},
    {0x05D, 0x05F, OpcodeFamily::MessageText},
    {0x060, 0x060, OpcodeFamily::Surfaces},
    {0x061, 0x063, OpcodeFamily::Media},
    {0x064, 0x064, OpcodeFamily::MessageText},
    {0x065, 0x066, OpcodeFamily::Surfaces},
    {0x067, 0x067, OpcodeFamily::MessageText},
    {0x068, 0x069, OpcodeFamily::Surfaces},
    {0x06A, 0x06A, OpcodeFamily::FilesAndSystem},
    {0x06B, 0x06C, OpcodeFamily::Media},
    {0x06D, 0x06D, OpcodeFamily::MessageText},
    {0x06E, 0x06E, OpcodeFamily::Images},
    {0x06F, 0x075, OpcodeFamily::Surfaces},
    {0x076, 0x07B, OpcodeFamily::Sprites},
    {0x07C, 0x07D, OpcodeFamily::MessageText},
    {0x07E, 0x082, OpcodeFamily::Surfaces},
    {0x083, 0x087, OpcodeFamily::FilesAndSystem},
    {0x088, 0x08D, OpcodeFamily::MessageText},
    {0x08E, 0x08F, OpcodeFamily::ScriptControl},
    {0x090, 0x090, OpcodeFamily::Free},
    {0x091, 0x094, OpcodeFamily::ScriptControl},
    {0x095, 0x095, OpcodeFamily::Media},
    {0x096, 0x096, OpcodeFamily::Images},
    {0x097, 0x099, OpcodeFamily::Surfaces},
    {0x09A, 0x09C, OpcodeFamily::MessageText},
    {0x09D, 0x0A0, OpcodeFamily::Surfaces},
    {0x0A1, 0x0A1, OpcodeFamily::Sprites},
    {0x0A2, 0x0A3, OpcodeFamily::Images},
    {0x0A4, 0x0A5, OpcodeFamily::Surfaces},
    {0x0A6, 0x0A6, OpcodeFamily::Images},
    {0x0A7, 0x0A7, OpcodeFamily::Free},
    {0x0A8, 0x0AD, OpcodeFamily::ScriptControl},
    {0x0AE, 0x0AE, OpcodeFamily::MessageText},
    {0x0AF, 0x0AF, OpcodeFamily::ScriptControl},
    {0x0B0, 0x0B0, OpcodeFamily::FilesAndSystem},
    {0x0B1, 0x0B1, OpcodeFamily::Surfaces},
    {0x0B2, 0x0B3, OpcodeFamily::Images},
    {0x0B4, 0x0B9, OpcodeFamily::Media},
    {0x0BA, 0x0BB, OpcodeFamily::ScriptControl},
    {0x0BC, 0x0C0, OpcodeFamily::Media},
    {0x0C1, 0x0C2, OpcodeFamily::MessageText},
    {0x0C3, 0x0C4, OpcodeFamily::Sprites},
    {0x0C5, 0x0C6, OpcodeFamily::MessageText},
    {0x0C7, 0x0C8, OpcodeFamily::FilesAndSystem},
    {0x0C9, 0x0C9, OpcodeFamily::MessageText},
    {0x0CA, 0x0CD, OpcodeFamily::Images},
    {0x0CE, 0x0CF, OpcodeFamily::MessageText},
    // save grph and the graph lib take a u32 sub-command, the rest of the
    // libraries a byte
    {0x0D0, 0x0D0, OpcodeFamily::Library},
    {0x0D1, 0x0D1, OpcodeFamily::Library},
    {0x0D2, 0x0D2, OpcodeFamily::ScriptControl},
    {0x0D3, 0x0D4, OpcodeFamily::Sprites},
    {0x0D5, 0x0D6, OpcodeFamily::ScriptControl},
    {0x0D7, 0x0DA, OpcodeFamily::MessageText},
    {0x0DB, 0x0DD, OpcodeFamily::FilesAndSystem},
    {0x0DE, 0x0DF, OpcodeFamily::Sprites},
    {0x0E0, 0x0E7, OpcodeFamily::Library},
    {0x0E8, 0x0EA, OpcodeFamily::CallFrames},
    {0x100, 0x103, OpcodeFamily::Palette},
    {0x110, 0x119, OpcodeFamily::Palette},
    // Only the opcodes their commands list are defined inside these ranges.
    {0x200, 0x274, OpcodeFamily::Variables},
    {0x300, 0x31F, OpcodeFamily::Extension},
    {0x400, 0x45C, OpcodeFamily::CharClasses},
    {0x45D, 0x496, OpcodeFamily::StringOps},
    {0x500, 0x50B, OpcodeFamily::Lines},
};

// Looks at each row by itself and then against the row before it, which is enough to prove the
// whole table sorted and disjoint.
constexpr bool MapIsWellFormed() {
    for (std::size_t i = 0; i < std::size(kMap); ++i) {
        // A row for a single opcode has first equal to last and passes. The limit keeps rows out
        // of the numbers that the lookup answers as Skipped before it reads the table.
        if (kMap[i].first > kMap[i].last || kMap[i].last >= 0x1000)
            return false;
        // Rows may touch but not share an opcode: a row ending at 0x003 can be followed by one
        // starting at 0x004, not at 0x003. Gaps are allowed.
        if (i > 0 && kMap[i - 1].last >= kMap[i].first)
            return false;
    }
    return true;
}
// A misplaced row fails the build here; otherwise the lookup could stop early and miss it.
static_assert(MapIsWellFormed(), "opcode map: rows must be sorted and disjoint, below 0x1000");

} // namespace

// The span points at the constant table itself, which lives as long as the program, so callers may
// keep it.
std::span<const OpcodeRange> OpcodeMap() {
    return kMap;
}

// The answer tells only the family of the range, not whether a command is defined at that opcode.
// Free slots have rows of their own, so 0x04E gives Free while an opcode in a gap gives None.
OpcodeFamily FamilyOf(std::uint32_t opcode) {
    if (opcode >= 0x1000)
        return OpcodeFamily::Skipped;
    for (const OpcodeRange& r : kMap) {
        // The rows rise, so once one starts above the opcode no later row can hold it. For 0x0F0
        // the search passes the row ending at 0x0EA and stops at the one starting at 0x100.
        if (opcode < r.first)
            break;
        // The opcode is already known to be at or above the row's start, so the upper end alone
        // decides.
        if (opcode <= r.last)
            return r.family;
    }
    // Reached from a gap between rows or from beyond the last one, as with 0x50C.
    return OpcodeFamily::None;
}

} // namespace korva
