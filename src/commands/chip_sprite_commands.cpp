#include "commands/chip_sprite_commands.h"

#include "commands/command_conventions.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/sjis_text.h"
#include "graphics/chips.h"
#include "graphics/sprites.h"

#include <array>
#include <string>

namespace korva {

namespace {

// _chip_alloc and _sprite_alloc: V size.
template <bool Sprites> int CmdAlloc(Engine& e) {
    e.scriptIP += 4;
    const int size = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (Sprites)
        return RetryOrQuit(
            e, [&] { return SpriteAlloc(e, size) == 1; }, Sjis("SpriteAllocに失敗しました"));
    return RetryOrQuit(
        e, [&] { return ChipAlloc(e, size) == 1; }, Sjis("ChipAllocに失敗しました"));
}

enum class Cut { Chip, Sprite8, Sprite24 };

// _get_chip, _get_sprite08, _get_sprite24: V n, V slot, V key, V x, V y,
// V w, V h.
template <Cut C> int CmdGet(Engine& e) {
    e.scriptIP += 4;
    const auto v = ReadValues<7>(e);
    if (e.operandFault)
        return 0;
    // Named values rather than a structured binding: Clang 14 cannot capture
    // a binding in a lambda.
    const int n = v[0], slot = v[1], key = v[2], x = v[3], y = v[4], w = v[5], h = v[6];
    switch (C) {
    case Cut::Chip:
        return RetryOrQuit(
            e, [&] { return GetChip(e, n, slot, key, x, y, w, h) == 1; },
            Sjis("GetChipに失敗しました"));
    case Cut::Sprite8:
        return RetryOrQuit(
            e, [&] { return GetSprite(e, n, slot, key, x, y, w, h) == 1; },
            Sjis("GetSprite08に失敗しました"));
    case Cut::Sprite24:
        return RetryOrQuit(
            e, [&] { return GetSprite24(e, n, slot, key, x, y, w, h) == 1; },
            Sjis("GetSprite24に失敗しました"));
    }
    return 0;
}

// _put_chip, _put_chip_offscreen: V slot, V n, V x, V y, V key, V sx, V sy,
// V w, V h.
template <int Refresh> int CmdPutChip(Engine& e) {
    e.scriptIP += 4;
    const auto v = ReadValues<9>(e);
    if (e.operandFault)
        return 0;
    PutChip(e, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], Refresh);
    return 0;
}

// _put_chip_frame, _put_chip_frame_offscreen: V n, V x, V y, V cols,
// V rows, then nine pairs V slot, V key.
template <int Refresh> int CmdPutChipFrame(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    const int columns = EvalInt(e);
    const int rows = EvalInt(e);
    ChipFrameParts parts;
    for (ChipFramePart& part : parts) {
        part.slot = EvalInt(e);
        part.key = EvalInt(e);
    }
    if (e.operandFault)
        return 0;
    PutChipFrame(e, n, x, y, columns, rows, parts, Refresh);
    return 0;
}

// _put_sprite08, _put_sprite24: V sprite, V n, V x, V y.
template <bool TwentyFour> int CmdPutSprite(Engine& e) {
    e.scriptIP += 4;
    const int sprite = EvalInt(e);
    const int n = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (TwentyFour)
        PutSprite24(e, sprite, n, x, y, 1);
    else
        PutSprite(e, sprite, n, x, y, 1);
    return 0;
}

// _save_sprite: T index file, T data file [, R res].
int CmdSaveSprite(Engine& e) {
    e.scriptIP += 4;
    const std::string rawIndex = GetStrOperand(e);
    const std::string rawData = GetStrOperand(e);
    ReadResultVarRequest(e);
    if (e.operandFault)
        return 0;
    const std::string& index = ExpandIntoNameBuffer(e, NameBuffer::SaveSprite0, rawIndex);
    const std::string& data = ExpandIntoNameBuffer(e, NameBuffer::SaveSprite1, rawData);
    const bool saved = SaveSpriteFile(e, index, data, ResultVarPrompt(e)) == 1;
    return FinishResultVarCommand(e, saved);
}

// _load_sprite: T index file, T data file; files that cannot be read end
// the program after the file layer's boxes.
int CmdLoadSprite(Engine& e) {
    e.scriptIP += 4;
    const std::string rawIndex = GetStrOperand(e);
    const std::string rawData = GetStrOperand(e);
    if (e.operandFault)
        return 0;
    const std::string& index = ExpandIntoNameBuffer(e, NameBuffer::LoadSprite0, rawIndex);
    const std::string& data = ExpandIntoNameBuffer(e, NameBuffer::LoadSprite1, rawData);
    if (LoadSpriteFile(e, index, data) == 0)
        return QuitAfterServiceBox(e);
    return 0;
}

} // namespace

void FillChipSpriteCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x076] = &CmdAlloc<false>;
    t[0x077] = &CmdGet<Cut::Chip>;
    t[0x078] = &CmdPutChip<1>;
    t[0x0DE] = &CmdPutChip<0>;
    t[0x0A1] = &CmdPutChipFrame<1>;
    t[0x0DF] = &CmdPutChipFrame<0>;
    t[0x079] = &CmdAlloc<true>;
    t[0x07A] = &CmdGet<Cut::Sprite8>;
    t[0x07B] = &CmdPutSprite<false>;
    t[0x0D3] = &CmdGet<Cut::Sprite24>;
    t[0x0D4] = &CmdPutSprite<true>;
    t[0x0C3] = &CmdSaveSprite;
    t[0x0C4] = &CmdLoadSprite;
}

} // namespace korva
