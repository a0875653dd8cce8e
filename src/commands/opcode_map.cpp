#include "commands/opcode_map.h"

#include "commands/anime_commands.h"
#include "commands/button_commands.h"
#include "commands/cd_midi_commands.h"
#include "commands/chip_sprite_commands.h"
#include "commands/choice_commands.h"
#include "commands/draw_commands.h"
#include "commands/extension_commands.h"
#include "commands/file_commands.h"
#include "commands/graph_lib_commands.h"
#include "commands/icon_lib.h"
#include "commands/library_dispatch.h"
#include "commands/line_commands.h"
#include "commands/menu_commands.h"
#include "commands/mes_lib.h"
#include "commands/mixer_lib.h"
#include "commands/palette_commands.h"
#include "commands/script_flow_commands.h"
#include "commands/sound_commands.h"
#include "commands/system_mouse_lib.h"
#include "commands/text_commands.h"
#include "commands/window_commands.h"
#include "core/box_commands.h"
#include "core/data_opcodes.h"
#include "core/debug_windows.h"
#include "core/display_mode.h"
#include "core/engine.h"
#include "core/event_entry.h"
#include "core/events.h"
#include "core/flow_opcodes.h"
#include "core/state_commands.h"
#include "files/archive.h"
#include "graphics/animation.h"
#include "graphics/blend_tables.h"
#include "graphics/chips.h"
#include "graphics/copy.h"
#include "graphics/copy_patterns.h"
#include "graphics/graphics_hooks.h"
#include "graphics/image_plugins.h"
#include "graphics/sprites.h"
#include "graphics/timed_rect.h"
#include "media/volume_channels.h"
#include "removal/pair_table_opcodes.h"
#include "text/buttons.h"
#include "text/choices.h"
#include "text/gauge.h"
#include "text/glyphs.h"
#include "text/text_hooks.h"

namespace korva {

namespace {

// Which handler serves which opcode follows the opcode map
// (opcode_families.h): the library dispatchers first, since they reset the
// sub-command tables that library fill functions write; then one fill
// function per family; then the extension slots 0x300 to 0x31F, which the
// two programs fill differently. A slot no fill function sets keeps
// UndefinedCommand, so a family built later only adds its fill call here.

// The base commands both programs share.
void FillBaseCommands(Engine& e) {
    auto& t = e.opcodeTable;
    FillScriptFlowCommands(e);
    FillDataOpcodes(e);
    FillBoxOpcodes(e);
    FillFlowOpcodes(e);
    FillEventOpcodes(e);
    FillDrawingCommands(e);
    FillGraphLibCommands(e);
    FillPaletteCommands(e);
    FillButtonCommands(e);
    FillChoiceCommands(e);
    FillWaitKeyCommands(e);
    FillIconLib(e);
    FillMesLib(e);
    FillSoundCommands(e);
    FillCdMidiCommands(e);
    FillCddaAviLib(e);
    FillMessageTextCommands(e);
    FillChipSpriteCommands(e);
    FillLineCommands(e);
    FillAnimeCommands(e);
    FillWindowCommands(e);
    FillMenuCommands(e);
    FillSystemMouseLib(e);
    FillWheelLib(e);
    FillFileCommands(e);
    FillSystemCommands(e);
    FillFileTimeLib(e);
    FillSystemStatusLib(e);
    t[0x256] = &CmdSnapshotToVars;
    t[0x257] = &CmdSnapshotToVarsByValue;
    t[0x258] = &CmdVarsToSnapshot;
    t[0x259] = &CmdVarsToSnapshotByValue;
    t[0x25A] = &CmdSnapshotCopy;
    t[0x25B] = &CmdSnapshotCopyByValue;
}

// The subsystem resets of ResetEngine, in its order: blend tables, text
// state, copy patterns and the timed fill, key bindings, buttons, wheel map.
void ResetEngineParts(Engine& e) {
    InitBlendTables(e);
    ResetAnimeTable(e);
    ResetTextEngine(e);
    InitCopyPat(e);
    ClsRectTickReset(e);
    ResetInputState(e);
    ResetKeyBindings(e);
    ClearButtons(e);
}

// What AppTerm frees of the subsystems, in its order: chips and sprites, the
// glyph work bitmap and the user glyphs, then the text fonts (plug-ins,
// icons, CD, MIDI and video join here as they are built).
void FreeSubsystems(Engine& e) {
    ChipFree(e);
    FreeSpriteMemory(e);
    FreeMediaPlayers(e);
    FreeGlyphLayer(e);
    IconFree(e);
    FreeMesFont(e);
}

// The timed fills and copies of wait modes 2 and 3 and the click-wait
// animation, the same in both programs.
void InstallFillCopyHooks(Engine& e) {
    e.hooks.ResetEngineParts = &ResetEngineParts;
    e.hooks.ClsRectTick = &ClsRectTick;
    e.hooks.CopyRectTick = &CopyRectTick;
    e.hooks.StartWaitAnime = &StartWaitAnime;
    e.hooks.EndWaitAnime = &EndWaitAnime;
    e.hooks.FreeSubsystems = &FreeSubsystems;
}

// KORVA's extension opcodes (transitions and the other extend commands) go
// into 0x300 to 0x31F here.
void FillKorvaExtensionSlots(Engine& e) {
    FillKorvaExtensionCommands(e);
}

// The removal program's pair-table opcodes (ExtendPairLib in all 32 slots
// 0x300 to 0x31F) go here; its stub variants of KORVA commands (the mixer
// lib's sub-commands among them) are set after the base commands.
void FillPeltanPairTableSlots(Engine& e) {
    FillPairTableSlots(e);
}

// The removal program has no volume system: its mixer lib (0x0E1) runs stubs
// that read their operands and change nothing (getters store 0; the dialog
// only waits for the button to be released). They go here, over KORVA's
// sub-commands, once those are part of the base commands.
void FillPeltanMixerLibStubs(Engine&) {}

} // namespace

void FillKorvaOpcodeTable(Engine& e) {
    FillLibraryDispatchers(e);
    FillBaseCommands(e);
    FillMixerLib(e);
    FillKorvaExtensionSlots(e);
}

void FillPeltanOpcodeTable(Engine& e) {
    FillLibraryDispatchers(e);
    FillBaseCommands(e);
    FillPeltanMixerLibStubs(e);
    FillPeltanPairTableSlots(e);
}

void InstallKorvaSubsystems(Engine& e) {
    e.hooks.FillOpcodeTable = &FillKorvaOpcodeTable;
    e.hooks.EnterScriptEvent = &EnterScriptEventChecked;
    InstallGraphicsHooks(e);
    InstallArchiveHooks(e);
    InstallFillCopyHooks(e);
    InstallTextHooks(e);
    InstallButtonHooks(e);
    InstallChoiceHooks(e);
    InstallDisplayHooks(e);
    InstallDebugWindowHooks(e);
    InstallFileCopyHooks(e);
    e.hooks.DetectMmx = &DetectMmx;
    e.hooks.StopWaveSound = &StopWaveSoundAtExit;
    InstallMediaHooks(e);
    e.hooks.AnimeTick = &AnimeTick;
    e.hooks.GaugeInit = &GaugeInit;
    e.hooks.GaugeTick = &GaugeTick;
    e.hooks.FreeImagePlugins = &FreeImagePlugins;
    InstallVolumeHooks(e);
}

// The removal program has no volume fades, gauge or animation tick: those
// hooks stay empty. Nor does it test the processor: MmxAvailable stays 0.
void InstallPeltanSubsystems(Engine& e) {
    e.hooks.FillOpcodeTable = &FillPeltanOpcodeTable;
    e.hooks.EnterScriptEvent = &EnterScriptEventChecked;
    InstallGraphicsHooks(e);
    InstallArchiveHooks(e);
    InstallFillCopyHooks(e);
    e.hooks.StopWaveSound = &StopWaveSoundAtExit;
    InstallMediaHooks(e);
    InstallTextHooks(e);
    InstallButtonHooks(e);
    InstallChoiceHooks(e);
    InstallDisplayHooks(e);
    InstallDebugWindowHooks(e);
    InstallFileCopyHooks(e);
}

} // namespace korva
