#include "core/event_entry.h"

#include "core/engine.h"
#include "core/script_error.h"
#include "core/text_levels.h"
#include "core/vm_state.h"

namespace korva {

namespace {

constexpr int kFirstEventSlot = 2; // TextSlots 2 to 5: menu, exit, timer, key

// The handler starts in mode 0 above the interrupted wait, in the same timer
// message (the entry leaves NoYieldCount at 1).
int Started(Engine& e) {
    ++e.noYieldCount;
    PushVmState(e, kModeRunning);
    return e.app.closingFlag ? 0 : 1;
}

// The entry's failures end the program; EngineTick then ends its message.
int Failed(Engine& e, const char* utf8Text) {
    ScriptError(e, utf8Text);
    return 0;
}

int EnterLabel(Engine& e, EventHook& hook) {
    TextOwner owner{hook.ownerLib >= 0 ? -1 : hook.ownerLevel, hook.ownerLib};
    // A hook whose text is gone was switched off when it went; one that still
    // names a level above the running one, or an empty library, enters nothing.
    bool alive =
        OwnerText(e, owner) != nullptr &&
        (owner.lib >= 0 || (owner.level <= e.textLevel && OwnerOfLevel(e, owner.level) == owner));
    if (!alive) {
        hook.mode = 0;
        return 1;
    }
    // A handler in another text than the running one gets a level that
    // borrows that text, so its labels and blocks are read in their own text.
    bool borrowed = !(OwnerOfLevel(e, e.textLevel) == owner);
    if (borrowed && !HaveNextLevel(e))
        return Failed(e, "gosub text の stack が足りません");
    if (!PushSoc(e, static_cast<std::int32_t>(e.scriptIP)))
        return 0;
    if (borrowed) {
        EnterNextLevel(e);
        TextLevel& level = e.levels[static_cast<std::size_t>(e.textLevel)];
        level.keep = 1;
        if (owner.lib >= 0)
            level.libIndex = owner.lib;
        else
            level.aliasOf = owner.level;
        level.eventDepth = e.socDepth;
        SyncCurrentText(e);
    }
    if (!JumpTo(e, hook.target))
        return 0;
    return Started(e);
}

int EnterFile(Engine& e, int kind) {
    if (!PushSoc(e, static_cast<std::int32_t>(e.scriptIP)))
        return 0;
    if (!HaveNextLevel(e))
        return Failed(e, "gosub text の stack が足りません");
    EnterNextLevel(e);
    if (!LoadLevelText(e, e.textSlots[static_cast<std::size_t>(kFirstEventSlot + kind)]))
        return Failed(e, "so4 file が読み込めません");
    e.scriptIP = 0;
    return Started(e);
}

} // namespace

void SetLabelEventHook(Engine& e, int kind, std::uint32_t label) {
    if (kind < MenuEvent || kind > KeyEvent)
        return;
    EventHook& hook = e.eventHooks[static_cast<std::size_t>(kind)];
    TextOwner owner = OwnerOfLevel(e, e.textLevel);
    hook.mode = 1;
    hook.target = label;
    hook.ownerLevel = owner.level;
    hook.ownerLib = owner.lib;
}

int EnterScriptEvent(Engine& e, int kind) {
    if (kind < MenuEvent || kind > KeyEvent)
        return 1;
    EventHook& hook = e.eventHooks[static_cast<std::size_t>(kind)];
    if (hook.mode == 1)
        return EnterLabel(e, hook);
    if (hook.mode == 2)
        return EnterFile(e, kind);
    return 1;
}

} // namespace korva
