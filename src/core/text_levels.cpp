/*
 * Keeps the stack of text levels in step with the SocStack and with the engine's current text. A
 * level runs its own text, a library entry or another level's text, and that distinction decides
 * what is freed and which label hooks are switched off when it ends. A call pushes its return
 * offset, checks for a free level, enters it and loads a text; a return pops the offset before
 * leaving the level and jumps afterwards, because jumps are checked against the current text.
 * Changes of level or text therefore end in SyncCurrentText.
 */
#include "core/text_levels.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/script_error.h"
#include "core/sjis_text.h"
#include "files/file_layer.h"

#include <cstdio>

namespace korva {

namespace {

constexpr const char* kSocOverflow = "SocStack が overflow しました";

TextLevel& Level(Engine& e, int n) {
    return e.levels[static_cast<std::size_t>(n)];
}
const TextLevel& Level(const Engine& e, int n) {
    return e.levels[static_cast<std::size_t>(n)];
}

bool OwnsText(const TextLevel& level) {
    return level.keep == 0 && level.aliasOf < 0 && level.libIndex < 0;
}

// A library hook matches by library whatever level set it; a level hook must have no library, or
// an equal level number would match by accident.
bool HookInto(const EventHook& hook, TextOwner owner) {
    if (owner.lib >= 0)
        return hook.ownerLib == owner.lib;
    return hook.ownerLib < 0 && hook.ownerLevel == owner.level;
}

} // namespace

// Follows borrowed texts first: if level 3 borrows from level 2 and level 2 runs library 5, the
// result is {-1, 5}.
TextOwner OwnerOfLevel(const Engine& e, int level) {
    const TextLevel& l = Level(e, level);
    if (l.aliasOf >= 0)
        return OwnerOfLevel(e, l.aliasOf);
    if (l.libIndex >= 0)
        return TextOwner{-1, l.libIndex};
    return TextOwner{level, -1};
}

// The pointer refers to the engine's own buffer, so it holds only until that text is freed or
// replaced.
const std::vector<std::uint8_t>* OwnerText(const Engine& e, TextOwner owner) {
    if (owner.lib >= 0) {
        const TextBuffer& lib = e.libTable[static_cast<std::size_t>(owner.lib)];
        return lib ? &*lib : nullptr;
    }
    if (owner.level < 0 || owner.level >= kTextLevels)
        return nullptr;
    const TextBuffer& text = Level(e, owner.level).text;
    return text ? &*text : nullptr;
}

bool PushSoc(Engine& e, std::int32_t value) {
    if (e.socDepth >= kSocStackSize) {
        ScriptError(e, kSocOverflow);
        return false;
    }
    e.socStack[static_cast<std::size_t>(e.socDepth++)] = value;
    return true;
}

// On underflow `value` is left untouched.
bool PopSoc(Engine& e, std::int32_t& value) {
    if (e.socDepth <= 0) {
        ScriptError(e, kSocOverflow);
        return false;
    }
    value = e.socStack[static_cast<std::size_t>(--e.socDepth)];
    return true;
}

bool JumpTo(Engine& e, std::int64_t offset) {
    const auto size = static_cast<std::int64_t>(CurrentText(e).size());
    // The size is signed, so a text under 4 bytes accepts no offset; one of 10 bytes accepts 0 to
    // 6.
    if (offset < 0 || offset > size - 4) {
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "jump 先が text の外です(%lld)",
                      static_cast<long long>(offset));
        ScriptError(e, buffer);
        return false;
    }
    e.scriptIP = static_cast<std::uint32_t>(offset);
    return true;
}

// Must run before the pop, which lowers socDepth. With eventDepth 5 and socDepth 6, something the
// handler pushed is still on top, so its level stays.
void LeaveEventLevelIfReturning(Engine& e) {
    const TextLevel& level = Level(e, e.textLevel);
    if (e.textLevel > 0 && level.eventDepth >= 0 && level.eventDepth == e.socDepth)
        LeaveLevel(e);
}

bool ReturnToPopped(Engine& e) {
    LeaveEventLevelIfReturning(e);
    std::int32_t p = 0;
    if (!PopSoc(e, p))
        return false;
    return JumpTo(e, p);
}

bool HaveNextLevel(const Engine& e) {
    return e.textLevel + 1 < kTextLevels;
}

// Does no bounds check: callers ask HaveNextLevel first.
void EnterNextLevel(Engine& e) {
    ++e.textLevel;
    TextLevel& level = Level(e, e.textLevel);
    FreeAndNull(level.text);
    level = TextLevel{};
    SyncCurrentText(e);
}

void LeaveLevel(Engine& e) {
    TextLevel& level = Level(e, e.textLevel);
    if (OwnsText(level) && level.text) {
        ForgetHooksInto(e, TextOwner{e.textLevel, -1});
        FreeAndNull(level.text);
    }
    // Level 0 is emptied too, but the level number stays at 0.
    level = TextLevel{};
    if (e.textLevel > 0)
        --e.textLevel;
    SyncCurrentText(e);
}

void ForgetHooksInto(Engine& e, TextOwner owner) {
    for (EventHook& hook : e.eventHooks) {
        if (hook.mode == 1 && HookInto(hook, owner))
            hook.mode = 0;
    }
}

void DetachLibrary(Engine& e, int n) {
    const TextBuffer& lib = e.libTable[static_cast<std::size_t>(n)];
    for (int l = 0; l <= e.textLevel; ++l) {
        TextLevel& level = Level(e, l);
        if (level.libIndex != n)
            continue;
        // A copy each: levels that run the same library recursively each go
        // on in the text they were running.
        level.text = lib ? lib : TextBuffer{std::vector<std::uint8_t>{}};
        // Without these marks OwnsText can hold, so LeaveLevel frees the copy.
        level.libIndex = -1;
        level.keep = 0;
    }
    SyncCurrentText(e);
}

int LoadScriptLevel0(Engine& e, const std::string& name) {
    for (int l = 0; l < kTextLevels; ++l) {
        TextLevel& level = Level(e, l);
        // Tested before the record is reset, which wipes the fields OwnsText reads.
        if (OwnsText(level))
            FreeAndNull(level.text);
        level = TextLevel{};
    }
    for (EventHook& hook : e.eventHooks) {
        // Hooks into libraries stay on, since their texts remain loaded.
        if (hook.mode == 1 && hook.ownerLib < 0)
            hook.mode = 0;
    }
    // Set before the load, which fills whichever level is current.
    e.textLevel = 0;
    return LoadLevelText(e, name) ? 1 : 0;
}

// Leaves scriptIP alone; the opcode handlers set it to 0 after a successful load.
bool LoadLevelText(Engine& e, const std::string& name) {
    TextLevel& level = Level(e, e.textLevel);
    const bool loaded = LoadFile(e, name, level.text, 0) != 0;
    if (loaded)
        level.keep = 0;
    SyncCurrentText(e);
    return loaded;
}

int FailWithName(Engine& e, const std::string& sjisName, const std::string& utf8Text) {
    // While the program is already closing, neither the box nor a second quit is wanted; the
    // caller still gets -1.
    if (!e.app.closingFlag) {
        ScriptMessageBox2(e, sjisName, Sjis(utf8Text), BoxButtons::Ok);
        QuitEngineAfterError(e);
    }
    return -1;
}

bool ScanHeaderAt(Engine& e, std::uint32_t at, std::uint16_t& opcode, std::uint32_t& next) {
    const auto& text = CurrentText(e);
    // The first test keeps the unsigned subtraction from wrapping.
    if (at > text.size() || text.size() - at < 4) {
        ScriptError(e, BrokenInstructionMessage(at));
        return false;
    }
    // Both fields are little-endian: 1D 00 0C 00 at offset 100 gives opcode 0x01D, length 12 and
    // next 112.
    opcode = static_cast<std::uint16_t>(text[at] | text[at + 1] << 8);
    auto length = static_cast<std::int16_t>(text[at + 2] | text[at + 3] << 8);
    // A length below the header's own size would never get past it.
    if (length < 4 || text.size() - at < static_cast<std::size_t>(length)) {
        ScriptError(e, BrokenInstructionMessage(at));
        return false;
    }
    // May equal the text's size; the following call then fails its header test.
    next = at + static_cast<std::uint32_t>(length);
    return true;
}

std::string BrokenInstructionMessage(std::uint32_t at) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "命令が壊れています(%u)", at);
    return buffer;
}

} // namespace korva
