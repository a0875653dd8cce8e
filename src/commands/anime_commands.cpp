#include "commands/anime_commands.h"

#include "commands/command_conventions.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/sjis_text.h"
#include "graphics/animation.h"

#include <array>
#include <string>
#include <vector>

namespace korva {

namespace {

// The messages read as the system stores them.
int BadSlot(Engine& e, const char* command) {
    return FatalCommandError(e, Sjis(std::string("anime 番号が高すぎますす (") + command + ")"));
}

template <bool On> int CmdAnimeOnOff(Engine& e) {
    e.scriptIP += 4;
    SetAnimeOn(e, On);
    return 0;
}

// _anime: V a, V mode, V start, V wait; the slot is tested before the rest
// is read.
int CmdAnime(Engine& e) {
    e.scriptIP += 4;
    const int a = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (!IsAnimeSlot(a))
        return BadSlot(e, "_anime");
    const int mode = EvalInt(e);
    const int start = EvalInt(e);
    const int wait = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetAnimeState(e, a, mode, start, wait);
    return 0;
}

// _set_anime_value: V a, then the twelve phase values, bit 11 first.
int CmdSetAnimeValue(Engine& e) {
    e.scriptIP += 4;
    const int a = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (!IsAnimeSlot(a))
        return BadSlot(e, "_set_anime_value");
    std::array<std::int32_t, kAnimePhases> values{};
    for (std::int32_t& v : values)
        v = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetAnimeMask(e, a, values);
    return 0;
}

// _set_anime_data: V a, V start, then values to the end of the instruction.
int CmdSetAnimeData(Engine& e) {
    const std::uint32_t end = InstrEnd(e);
    e.scriptIP += 4;
    const int a = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (!IsAnimeSlot(a))
        return BadSlot(e, "_set_anime_data");
    const int start = EvalInt(e);
    std::vector<std::int32_t> values;
    while (e.scriptIP < end && !e.operandFault)
        values.push_back(EvalInt(e));
    if (e.operandFault)
        return 0;
    if (SetAnimeData(e, a, start, values) != AnimeDataResult::Stored)
        return FatalCommandError(e, Sjis("anime data が多すぎます (_set_anime_dataa)"));
    return 0;
}

int CmdSetAnimeMax(Engine& e) {
    e.scriptIP += 4;
    const int m = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (!SetAnimeMax(e, m))
        return BadSlot(e, "_set_anime_max");
    return 0;
}

int CmdAnimeReset(Engine& e) {
    e.scriptIP += 4;
    AnimeReset(e);
    return 0;
}

// _set_wait_anime: V a.
int CmdSetWaitAnime(Engine& e) {
    e.scriptIP += 4;
    const int a = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetWaitAnime(e, a);
    return 0;
}

// _set_wait_anime1: V a, V colour, V x, V y, V w, V h.
int CmdSetWaitAnimeFill(Engine& e) {
    e.scriptIP += 4;
    const auto v = ReadValues<6>(e);
    if (e.operandFault)
        return 0;
    SetWaitAnimeFill(e, v[0], v[1], v[2], v[3], v[4], v[5]);
    return 0;
}

// _set_wait_anime2: V a, V src, V sx, V sy, V w, V h, V target, V x, V y.
int CmdSetWaitAnimeCopy(Engine& e) {
    e.scriptIP += 4;
    const auto v = ReadValues<9>(e);
    if (e.operandFault)
        return 0;
    SetWaitAnimeCopy(e, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    return 0;
}

// _set_wait_anime3: V a, V b.
int CmdSetWaitAnimeHold(Engine& e) {
    e.scriptIP += 4;
    const int a = EvalInt(e);
    const int b = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetWaitAnimeHold(e, a, b);
    return 0;
}

} // namespace

void FillAnimeCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x0B4] = &CmdAnimeOnOff<true>;
    t[0x0B5] = &CmdAnimeOnOff<false>;
    t[0x0B6] = &CmdAnime;
    t[0x0B7] = &CmdSetAnimeValue;
    t[0x0B8] = &CmdSetAnimeData;
    t[0x0B9] = &CmdSetAnimeMax;
    t[0x0BC] = &CmdSetWaitAnime;
    t[0x0BD] = &CmdSetWaitAnimeFill;
    t[0x0BE] = &CmdSetWaitAnimeCopy;
    t[0x0BF] = &CmdSetWaitAnimeHold;
    t[0x0C0] = &CmdAnimeReset;
}

} // namespace korva
