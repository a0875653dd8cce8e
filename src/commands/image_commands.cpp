#include "commands/image_commands.h"

#include "commands/command_conventions.h"
#include "commands/library_dispatch.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/program_profile.h"
#include "core/script_vars.h"
#include "graphics/image_decoders.h"
#include "graphics/image_load.h"
#include "graphics/image_plugins.h"
#include "graphics/palette.h"
#include "graphics/save_bmp.h"

#include <array>
#include <string>

namespace korva {

namespace {

// Loader palette modes of the packed images.
constexpr int kLoaderPaletteToBase = 0;
constexpr int kLoaderPaletteDropped = 1;
constexpr int kLoaderPaletteToVars = 2;
constexpr int kPt1AllChannels = 7;

// What the palette operand of the 8-bit image commands asks for.
struct PaletteChoice {
    int loaderMode = kLoaderPaletteToBase;
    PaletteDestination destination;
    bool fade = false;  // ApplyPaletteFade afterwards
    bool apply = false; // and SetPalette
};

PaletteChoice ChoosePalette(Engine& e, int palmode, std::int32_t palvar, int base) {
    switch (palmode) {
    case 0:
        return {kLoaderPaletteToVars, PaletteDestination::IntoVars(palvar), false, false};
    case -4:
        // Moved back by the base, so entry i lands on palvar + i.
        return {kLoaderPaletteToVars,
                PaletteDestination::IntoVars(std::int64_t{palvar} - std::int64_t{base}), false,
                false};
    case -2:
        return {kLoaderPaletteDropped, PaletteDestination::Nowhere(), false, false};
    case -3:
        return {kLoaderPaletteToBase, PaletteDestination::IntoTable(e.palette.baseColorTable), true,
                false};
    default:
        return {kLoaderPaletteToBase, PaletteDestination::IntoTable(e.palette.baseColorTable), true,
                true};
    }
}

enum class PackedLoader { Grph256, Grph16 };

// _load_grph256, _load_grph256b, _load_grph16: V n, V key, V posmode, V x,
// V y, V palmode, R palvar, [V c,] T file.
int LoadIntoEightBits(Engine& e, PackedLoader loader, bool hasBase) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const int key = EvalInt(e);
    const int posMode = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    const int palmode = EvalInt(e);
    const std::int32_t palvar = EvalVarRef(e);
    const int base = hasBase ? EvalInt(e) : 0;
    const std::string raw = GetStrOperand(e);
    if (e.operandFault)
        return 0;
    const NameBuffer buffer =
        loader == PackedLoader::Grph16 ? NameBuffer::LoadGrph16 : NameBuffer::LoadGrph256;
    const std::string& file = ExpandIntoNameBuffer(e, buffer, raw);

    const PaletteChoice p = ChoosePalette(e, palmode, palvar, base);
    const int loaded =
        loader == PackedLoader::Grph16
            ? LoadGrph16(e, file, n, p.loaderMode, p.destination, key, posMode, x, y, base)
            : LoadGrph256(e, file, n, p.loaderMode, p.destination, key, posMode, x, y, base);
    if (loaded == 0)
        return QuitAfterServiceBox(e);
    if (p.fade)
        ApplyPaletteFade(e);
    if (p.apply)
        SetPalette(e);
    return 0;
}

} // namespace

int CmdLoadGrph256(Engine& e) {
    return LoadIntoEightBits(e, PackedLoader::Grph256, false);
}

int CmdLoadGrph256b(Engine& e) {
    return LoadIntoEightBits(e, PackedLoader::Grph256, true);
}

int CmdLoadGrph16(Engine& e) {
    return LoadIntoEightBits(e, PackedLoader::Grph16, true);
}

namespace {

// The operands that _load_grph24b and graph lib 35 share: V n, V key,
// V posmode, V x, V y (into the placement), T file, then optionally the four
// result variables, which come as one group.
struct PlacedLoad {
    int n = 0, key = 0, posMode = 0;
    std::string raw;
    bool report = false;
    std::array<std::int32_t, 4> vars{};
};

PlacedLoad ReadPlacedLoad(Engine& e, ImagePlacement& placement) {
    PlacedLoad l;
    l.n = EvalInt(e);
    l.key = EvalInt(e);
    l.posMode = EvalInt(e);
    placement.x = EvalInt(e);
    placement.y = EvalInt(e);
    l.raw = GetStrOperand(e);
    if (MoreOperands(e)) {
        for (std::int32_t& v : l.vars)
            v = EvalVarRef(e);
        l.report = true;
    }
    return l;
}

// Where the picture was drawn and its size, into the result variables.
void ReportPlacement(Engine& e, const PlacedLoad& l, const ImagePlacement& p) {
    if (!l.report)
        return;
    SetVar(e, l.vars[0], p.x);
    SetVar(e, l.vars[1], p.y);
    SetVar(e, l.vars[2], p.w);
    SetVar(e, l.vars[3], p.h);
}

} // namespace

// V n, V key, V posmode, V x, V y, T file [, R vx, R vy, R vw, R vh [, V mask]].
int CmdLoadGrph24b(Engine& e) {
    e.scriptIP += 4;
    ImagePlacement& placement = e.images.placement;
    const PlacedLoad l = ReadPlacedLoad(e, placement);
    e.images.pt1ChannelMask = kPt1AllChannels;
    if (MoreOperands(e))
        e.images.pt1ChannelMask = EvalInt(e);
    if (e.operandFault)
        return 0;
    const std::string& file = ExpandIntoNameBuffer(e, NameBuffer::LoadGrph24b, l.raw);
    if (LoadGrph24(e, file, l.n, l.key, l.posMode) == 0)
        return QuitAfterServiceBox(e);
    ReportPlacement(e, l, placement);
    return 0;
}

// Graph lib 35: V n, V key, V posmode, V x, V y, T file [, R vx, R vy, R vw, R vh].
int GraphLoadGrph256To24(Engine& e) {
    ImagePlacement& placement = e.images.packedTo24;
    const PlacedLoad l = ReadPlacedLoad(e, placement);
    if (e.operandFault)
        return 0;
    // The name buffer is the 24-bit image command's.
    const std::string& file = ExpandIntoNameBuffer(e, NameBuffer::LoadGrph24b, l.raw);
    if (LoadGrph256To24(e, file, l.n, l.key, l.posMode) == 0)
        return QuitAfterServiceBox(e);
    ReportPlacement(e, l, placement);
    return 0;
}

// Graph lib 36: the scan for image plug-ins (the removal program has none).
int GraphLoadImagePlugins(Engine& e) {
    if (e.profile.kind == ProgramKind::Korva)
        LoadImagePlugins(e);
    return 0;
}

// V n, V x, V y, V w, V h, T file [, R res].
int CmdSaveGrph(Engine& e) {
    const int n = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    const int w = EvalInt(e);
    const int h = EvalInt(e);
    const std::string raw = GetStrOperand(e);
    ReadResultVarRequest(e);
    if (e.operandFault)
        return 0;
    const std::string& file = ExpandIntoNameBuffer(e, NameBuffer::SaveGrph, raw);
    // Without a result variable the file layer asks Retry/Cancel itself.
    const bool saved = SaveBmp(e, n, x, y, w, h, file, ResultVarPrompt(e)) == 1;
    return FinishResultVarCommand(e, saved);
}

void FillImageCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x004] = &CmdLoadGrph256;
    t[0x005] = &CmdLoadGrph16;
    t[0x096] = &CmdLoadGrph256b;
    t[0x0A3] = &CmdLoadGrph24b;
    SetLibSubCommand(e, CommandLib::SaveGrph, 0, &CmdSaveGrph);
    SetLibSubCommand(e, CommandLib::GraphLib, 35, &GraphLoadGrph256To24);
    SetLibSubCommand(e, CommandLib::GraphLib, 36, &GraphLoadImagePlugins);
}

} // namespace korva
