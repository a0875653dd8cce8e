/*
 * Decodes the operands of the graph lib's sub-commands and hands them to the drawing functions of
 * the graphics layer. The library dispatcher has already stepped over the header and the
 * sub-command number when a handler runs, so a handler starts at its first operand. It reads a
 * fixed number of values, calls its drawing function only if they could be read, and returns 0
 * either way. Handlers keep no state of their own: the script position and the fault flag live in
 * Engine. FillGraphLibCommands has to run after FillLibraryDispatchers, which empties the tables
 * it writes to.
 */
#include "commands/graph_lib_commands.h"

#include "commands/library_dispatch.h"
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "graphics/copy.h"
#include "graphics/gradation.h"
#include "graphics/pixels24.h"

#include <array>
#include <cstddef>

namespace korva {

namespace {

// The next N value operands; `ok` is false when the text ended early.
template <std::size_t N> struct Values {
    std::array<int, N> v{};
    bool ok = false;
};

// Evaluates the operands strictly in script order, since each EvalInt moves the script position
// on. N therefore has to equal the number of values the instruction carries.
template <std::size_t N> Values<N> Read(Engine& e) {
    Values<N> r;
    for (int& x : r.v)
        x = EvalInt(e);
    // Tested once after the loop. This relies on the flag staying set, so that a fault at an early
    // operand, or at one read before this call, still clears ok.
    r.ok = !e.operandFault;
    return r;
}

// Three values b, g, r as one 0x00BBGGRR word.
std::uint32_t Pack(int b, int g, int r) {
    // Only the low byte of each value counts, so no component spills into its neighbour: 256
    // becomes 0 and -1 becomes 255. Pack(1, 2, 3) gives 0x00010203.
    return (static_cast<std::uint32_t>(b) & 0xFF) << 16 |
           (static_cast<std::uint32_t>(g) & 0xFF) << 8 | (static_cast<std::uint32_t>(r) & 0xFF);
}

// Refresh is a template argument, not an operand, so both forms of a command read the same operand
// list and are plain Handler pointers. It goes to the drawing function as the last argument.
template <int Refresh> int TintCopy(Engine& e) {
    const auto a = Read<9>(e);
    // After a fault nothing is drawn. The flag is left set in Engine for the caller, as the return
    // value does not show the failure.
    if (a.ok)
        GradTintCopy(e, static_cast<std::uint32_t>(a.v[0]), a.v[1], a.v[2], a.v[3], a.v[4], a.v[5],
                     a.v[6], a.v[7], a.v[8], Refresh);
    return 0;
}

// Makes the same drawing call as TintCopy, but the colour takes three operands b, g, r instead of
// one word. What follows the colour therefore sits two places further on: a.v[1] there is a.v[3]
// here. The other Rgb handlers are shifted against their one-word forms in the same way.
template <int Refresh> int TintCopyRgb(Engine& e) {
    const auto a = Read<11>(e);
    if (a.ok)
        GradTintCopy(e, Pack(a.v[0], a.v[1], a.v[2]), a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                     a.v[8], a.v[9], a.v[10], Refresh);
    return 0;
}

template <int Refresh> int ShadowCopy(Engine& e) {
    const auto a = Read<10>(e);
    if (a.ok)
        GradShadowCopy(e, static_cast<std::uint32_t>(a.v[0]), a.v[1], a.v[2], a.v[3], a.v[4],
                       a.v[5], a.v[6], a.v[7], a.v[8], a.v[9], Refresh);
    return 0;
}

template <int Refresh> int ShadowCopyRgb(Engine& e) {
    const auto a = Read<12>(e);
    if (a.ok)
        GradShadowCopy(e, Pack(a.v[0], a.v[1], a.v[2]), a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                       a.v[8], a.v[9], a.v[10], a.v[11], Refresh);
    return 0;
}

// Takes one value more than ShadowCopy, 11 against 10, so the two operand lists are not
// interchangeable.
template <int Refresh> int ShadowKeyCopy(Engine& e) {
    const auto a = Read<11>(e);
    if (a.ok)
        GradShadowKeyCopy(e, static_cast<std::uint32_t>(a.v[0]), a.v[1], a.v[2], a.v[3], a.v[4],
                          a.v[5], a.v[6], a.v[7], a.v[8], a.v[9], a.v[10], Refresh);
    return 0;
}

template <int Refresh> int ShadowKeyCopyRgb(Engine& e) {
    const auto a = Read<13>(e);
    if (a.ok)
        GradShadowKeyCopy(e, Pack(a.v[0], a.v[1], a.v[2]), a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                          a.v[8], a.v[9], a.v[10], a.v[11], a.v[12], Refresh);
    return 0;
}

template <int Refresh> int ShadowCompose(Engine& e) {
    const auto a = Read<14>(e);
    if (a.ok)
        GradShadowCompose(e, static_cast<std::uint32_t>(a.v[0]), a.v[1], a.v[2], a.v[3], a.v[4],
                          a.v[5], a.v[6], a.v[7], a.v[8], a.v[9], a.v[10], a.v[11], a.v[12],
                          a.v[13], Refresh);
    return 0;
}

template <int Refresh> int ShadowComposeRgb(Engine& e) {
    const auto a = Read<16>(e);
    if (a.ok)
        GradShadowCompose(e, Pack(a.v[0], a.v[1], a.v[2]), a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                          a.v[8], a.v[9], a.v[10], a.v[11], a.v[12], a.v[13], a.v[14], a.v[15],
                          Refresh);
    return 0;
}

// There is no colour word in this list, so the values pass through as signed ints, without a cast
// or Pack.
template <int Refresh> int CompareCopy(Engine& e) {
    const auto a = Read<11>(e);
    if (a.ok)
        CmpCopy(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8], a.v[9],
                a.v[10], Refresh);
    return 0;
}

template <int Refresh> int Blend(Engine& e) {
    const auto a = Read<12>(e);
    if (a.ok)
        GradBlend(e, static_cast<std::uint32_t>(a.v[0]), a.v[1], a.v[2], a.v[3], a.v[4], a.v[5],
                  a.v[6], a.v[7], a.v[8], a.v[9], a.v[10], a.v[11], Refresh);
    return 0;
}

template <int Refresh> int BlendRgb(Engine& e) {
    const auto a = Read<14>(e);
    if (a.ok)
        GradBlend(e, Pack(a.v[0], a.v[1], a.v[2]), a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8],
                  a.v[9], a.v[10], a.v[11], a.v[12], a.v[13], Refresh);
    return 0;
}

template <int Refresh> int MaskBlend(Engine& e) {
    const auto a = Read<14>(e);
    if (a.ok)
        GradMaskBlend(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8],
                      a.v[9], a.v[10], a.v[11], a.v[12], a.v[13], Refresh);
    return 0;
}

template <int Refresh> int MaskBlendChannel(Engine& e) {
    const auto a = Read<15>(e);
    if (a.ok)
        GradMaskBlendChannel(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                             a.v[8], a.v[9], a.v[10], a.v[11], a.v[12], a.v[13], a.v[14], Refresh);
    return 0;
}

template <int Refresh> int ChannelMin(Engine& e) {
    const auto a = Read<14>(e);
    if (a.ok)
        GradChannelMin(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8],
                       a.v[9], a.v[10], a.v[11], a.v[12], a.v[13], Refresh);
    return 0;
}

// Reads ten values where ChannelMin reads fourteen.
template <int Refresh> int ChannelMinInPlace(Engine& e) {
    const auto a = Read<10>(e);
    if (a.ok)
        GradChannelMinInPlace(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                              a.v[8], a.v[9], Refresh);
    return 0;
}

// Has no refresh form and so takes a single number, 30. That is why even and odd swap roles after
// it in the table.
int WindowBlit(Engine& e) {
    const auto a = Read<8>(e);
    if (a.ok)
        BlitToWindow(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7]);
    return 0;
}

template <int Refresh> int SelfBlend(Engine& e) {
    const auto a = Read<11>(e);
    if (a.ok)
        GradSelfBlend(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8],
                      a.v[9], a.v[10], Refresh);
    return 0;
}

template <int Refresh> int SelfBlendInPlace(Engine& e) {
    const auto a = Read<8>(e);
    if (a.ok)
        GradSelfBlendInPlace(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7],
                             Refresh);
    return 0;
}

// Whether the variables that hold w x h pixels of 3 bytes from `first` on
// all lie in ScriptVars; a transfer that does not fit is refused.
bool PixelVarsFit(Engine& e, std::int64_t first, int w, int h) {
    // An empty rectangle needs no variables, so it passes whatever `first` is, and the transfer
    // function still gets the call.
    if (w <= 0 || h <= 0)
        return true;
    // Bytes rounded up to whole variables of 4 bytes: 5 x 1 pixels are 15 bytes, (15 + 3) / 4 = 4
    // variables, so the last one tested is first + 3.
    const std::int64_t vars = (3 * static_cast<std::int64_t>(w) * h + 3) / 4;
    if (VarInRange(e, first) && VarInRange(e, first + vars - 1))
        return true;
    ReportOnce(e, kLogVarRange, "graph lib: pixel transfer outside the variables");
    return false;
}

int ReadPixels(Engine& e) {
    const auto a = Read<5>(e);
    const std::int32_t first = EvalVarRef(e);
    // The variable reference is read after a.ok was set, so a fault in it shows only in the
    // engine's flag; hence the second test.
    if (a.ok && !e.operandFault && PixelVarsFit(e, first, a.v[3], a.v[4]))
        ReadPixels24(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], first);
    return 0;
}

template <int Refresh> int WritePixels(Engine& e) {
    // Here the reference comes before the values, the reverse of ReadPixels. Its own statement
    // keeps that order, and a.ok then covers a fault in it too.
    const std::int32_t first = EvalVarRef(e);
    const auto a = Read<5>(e);
    if (a.ok && PixelVarsFit(e, first, a.v[3], a.v[4]))
        WritePixels24(e, first, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], Refresh);
    return 0;
}

template <int Refresh> int StretchCopy(Engine& e) {
    const auto a = Read<10>(e);
    if (a.ok)
        StretchCopyRect(e, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8],
                        a.v[9], Refresh);
    return 0;
}

// The number is written out in each row because the list skips 35 and 36, so a row's position
// cannot stand for it.
struct SubCommand {
    int sub;
    Handler handler;
};

// Up to 29 the even number refreshes; from 31 on the odd one does.
constexpr SubCommand kSubCommands[] = {
    {0, &TintCopy<1>},
    {1, &TintCopy<0>},
    {2, &TintCopyRgb<1>},
    {3, &TintCopyRgb<0>},
    {4, &ShadowCopy<1>},
    {5, &ShadowCopy<0>},
    {6, &ShadowCopyRgb<1>},
    {7, &ShadowCopyRgb<0>},
    {8, &ShadowKeyCopy<1>},
    {9, &ShadowKeyCopy<0>},
    {10, &ShadowKeyCopyRgb<1>},
    {11, &ShadowKeyCopyRgb<0>},
    {12, &ShadowCompose<1>},
    {13, &ShadowCompose<0>},
    {14, &ShadowComposeRgb<1>},
    {15, &ShadowComposeRgb<0>},
    {16, &CompareCopy<1>},
    {17, &CompareCopy<0>},
    {18, &Blend<1>},
    {19, &Blend<0>},
    {20, &BlendRgb<1>},
    {21, &BlendRgb<0>},
    {22, &MaskBlend<1>},
    {23, &MaskBlend<0>},
    {24, &MaskBlendChannel<1>},
    {25, &MaskBlendChannel<0>},
    {26, &ChannelMin<1>},
    {27, &ChannelMin<0>},
    {28, &ChannelMinInPlace<1>},
    {29, &ChannelMinInPlace<0>},
    {30, &WindowBlit},
    {31, &SelfBlend<1>},
    {32, &SelfBlend<0>},
    {33, &SelfBlendInPlace<1>},
    {34, &SelfBlendInPlace<0>},
    {37, &ReadPixels},
    {38, &WritePixels<1>},
    {39, &WritePixels<0>},
    {40, &StretchCopy<1>},
    {41, &StretchCopy<0>},
};

} // namespace

void FillGraphLibCommands(Engine& e) {
    // The result of SetLibSubCommand is not looked at: a number at or above the graph lib's count
    // in library_dispatch.cpp (42) would be dropped silently, so a new row past 41 needs that
    // count raised as well.
    for (const SubCommand& s : kSubCommands)
        SetLibSubCommand(e, CommandLib::GraphLib, s.sub, s.handler);
}

} // namespace korva
