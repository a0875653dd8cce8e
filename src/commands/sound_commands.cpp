/*
 * Loads wave files into the slots of e.waveSlots and plays or stops them. A slot is either empty
 * or holds a complete wave image in memory, so playing needs no file access. Each command steps
 * over its opcode, reads its operands in script order and acts only if none of them faulted.
 */
#include "commands/sound_commands.h"

#include "commands/command_conventions.h"
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/sjis_text.h"
#include "files/file_layer.h"
#include "media/packed_wave.h"
#include "media/wave_player.h"

#include <new>

namespace korva {

namespace {

// A slot the table does not have is never indexed: the command does nothing.
std::optional<std::vector<std::uint8_t>>* WaveSlot(Engine& e, std::int32_t n, const char* command) {
    if (n >= 0 && n < kWaveSlots)
        return &e.waveSlots.slots[static_cast<std::size_t>(n)];
    ReportOnce(e, kLogWaveSlotRange,
               std::string(command) + ": wave slot " + std::to_string(n) + " is outside 0-255");
    return nullptr;
}

} // namespace

// V slot, T file.
int CmdLoadWav(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t n = EvalInt(e);
    const std::string raw = GetStrOperand(e);
    if (e.operandFault)
        return 0;
    const std::string& file = ExpandIntoNameBuffer(e, NameBuffer::LoadWav, raw);
    auto* slot = WaveSlot(e, n, "_load_wav");
    if (!slot)
        return 0;
    // The slot is emptied before the file is read, so a failed load leaves no old sound behind;
    // playing that slot then stops the sound.
    slot->reset();
    TextBuffer loaded;
    if (!LoadFile(e, file, loaded, 1) || !loaded)
        return FatalCommandError(e, Sjis("wav file が読み込めません"));
    // The size test comes first so that a file shorter than four bytes is never compared past its
    // end. A plain wave is stored as it is.
    if (loaded->size() >= 4 && std::equal(loaded->begin(), loaded->begin() + 4, "RIFF")) {
        *slot = std::move(loaded);
        return 0;
    }
    // A packed wave, checked against its own header before it is decoded.
    std::string reason;
    std::optional<std::vector<std::uint8_t>> image;
    const bool decoded = RetryCancelLoop(
        e,
        [&] {
            // Only running out of memory returns false and lets the loop offer another try; bad
            // data returns true with no image. The reason is cleared so that each attempt starts
            // without an earlier message.
            try {
                reason.clear();
                image = UnpackWaveImage(*loaded, &reason);
                return true;
            } catch (const std::bad_alloc&) {
                return false;
            }
        },
        Sjis("load wav allocateに失敗しました"));
    if (!decoded)
        return -1;
    // A reason may come with or without an image: it is logged either way, but only a missing
    // image ends in the error below.
    if (!reason.empty())
        e.host.DebugOutput(file + ": " + reason);
    if (!image)
        return FatalCommandError(e, Sjis("wav file が読み込めません"));
    *slot = std::move(image);
    return 0;
}

// V slot, V flags. An empty slot stops the sound, as playing no sound does.
int CmdPlayWav(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t n = EvalInt(e);
    const auto flags = static_cast<std::uint32_t>(EvalInt(e));
    if (e.operandFault)
        return 0;
    auto* slot = WaveSlot(e, n, "_play_wav");
    if (!slot)
        return 0;
    // kSndMemory is added whatever flags the script gives, because the player is handed the wave's
    // bytes and not a file name.
    if (!*slot)
        StopWaveSound(e);
    else
        PlayWaveSound(e, **slot, flags | kSndMemory);
    return 0;
}

int CmdStopWav(Engine& e) {
    e.scriptIP += 4;
    StopWaveSound(e);
    return 0;
}

void StopWaveSoundAtExit(Engine& e) {
    // The sound stops before the slots are emptied, so no wave is freed while it may still be
    // playing.
    StopWaveSound(e);
    for (auto& slot : e.waveSlots.slots)
        slot.reset();
}

void FillSoundCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x061] = &CmdLoadWav;
    t[0x062] = &CmdPlayWav;
    t[0x063] = &CmdStopWav;
}

} // namespace korva
