/*
 * Maps numbered strings onto the script variables' memory and gives bounded byte access to it.
 * StrByteAddress turns a string number and position into a byte address without checking it
 * against the array; the readers and writers check that address when they use it. Whole-string
 * operations and fills charge the host clock for the bytes they touch, while the single-byte and
 * little-endian helpers charge nothing.
 */
#include "core/string_vars.h"

#include "core/engine.h"
#include "core/log_kinds.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace korva {

// String operations work on the variables' own memory as one byte span, so
// their bytes must be the variables' little-endian bytes.
static_assert(std::endian::native == std::endian::little,
              "string variables are laid over the variables' little-endian bytes");

namespace {

std::int64_t ByteCount(const Engine& e) {
    // Signed 64-bit, so that a negative address compares as below the array instead of wrapping to
    // a huge unsigned value.
    return static_cast<std::int64_t>(e.scriptVars.size()) * 4;
}

// ScriptVars seen as bytes (reading and writing an int through unsigned
// char is always allowed).
std::uint8_t* VarBytes(Engine& e) {
    return reinterpret_cast<std::uint8_t*>(e.scriptVars.data());
}

bool ByteInRange(const Engine& e, std::int64_t address) {
    return address >= 0 && address < ByteCount(e);
}

void ReportBytes(Engine& e, std::int64_t address) {
    ReportOnce(e, kLogStrVarRange, [&] {
        return "string bytes outside the variables: byte " + std::to_string(address);
    });
}

bool StrNumberInRange(std::int32_t n) {
    return n >= 0 && n < kStrVarEntries;
}

void ReportStrNumber(Engine& e, std::int32_t n) {
    ReportOnce(e, kLogStrVarRange,
               [&] { return "string number out of range: " + std::to_string(n); });
}

// The part of [address, address + count) inside the array, as [first, last);
// reports when it is not the whole range.
std::pair<std::int64_t, std::int64_t> ClipRange(Engine& e, std::int64_t address,
                                                std::uint64_t count) {
    // An empty range touches nothing, so it is not reported even when its address is outside the
    // array.
    if (count == 0)
        return {0, 0};
    const std::int64_t size = ByteCount(e);
    // Addresses lie within 2^62 of 0 and counts below 2^40 matter: beyond
    // that the range runs past the end of any array anyway.
    const std::int64_t end =
        address + static_cast<std::int64_t>(std::min<std::uint64_t>(count, std::uint64_t{1} << 40));
    const std::int64_t first = std::clamp<std::int64_t>(address, 0, size);
    const std::int64_t last = std::clamp<std::int64_t>(end, 0, size);
    // Names the first byte outside. With size 100, address -2 and count 5 give [0, 3) and report
    // -2; address 98 and count 5 give [98, 100) and report 100.
    if (first != address || last != end)
        ReportBytes(e, first != address ? address : last);
    return {first, std::max(first, last)};
}

} // namespace

std::int64_t StrByteAddress(Engine& e, std::int32_t n, std::int32_t p) {
    if (!StrNumberInRange(n)) {
        ReportStrNumber(e, n);
        return kNoStrBytes;
    }
    // Widened before the multiplication so a large entry cannot overflow 32 bits. Entry 10 with p
    // = 3 gives byte 43; a negative p reaches back before the string's start.
    return 4 * static_cast<std::int64_t>(e.strVarTable[static_cast<std::size_t>(n)]) + p;
}

std::int32_t GetStrVarBase(Engine& e, std::int32_t n) {
    if (!StrNumberInRange(n)) {
        ReportStrNumber(e, n);
        return 0;
    }
    return e.strVarTable[static_cast<std::size_t>(n)];
}

void SetStrVarBase(Engine& e, std::int32_t n, std::int32_t varIndex) {
    if (!StrNumberInRange(n)) {
        ReportStrNumber(e, n);
        return;
    }
    // The index is stored unchecked; a bad one shows up only when an address made from it is used.
    e.strVarTable[static_cast<std::size_t>(n)] = varIndex;
}

std::uint8_t ReadVarByte(Engine& e, std::int64_t address) {
    if (!ByteInRange(e, address)) {
        ReportBytes(e, address);
        // Text expansion relies on this 0 to end its scan of a string variable.
        return 0;
    }
    return VarBytes(e)[address];
}

void WriteVarByte(Engine& e, std::int64_t address, std::uint8_t value) {
    if (!ByteInRange(e, address)) {
        ReportBytes(e, address);
        return;
    }
    VarBytes(e)[address] = value;
}

std::uint32_t ReadVarBytesLE(Engine& e, std::int64_t address, int count) {
    std::uint32_t value = 0;
    // Bytes 34 12 (hex) with count 2 give 0x1234. Each byte is checked separately, so a value
    // straddling the end keeps its inside bytes and gets zeros for the others.
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint32_t>(ReadVarByte(e, address + i)) << (8 * i);
    return value;
}

void WriteVarBytesLE(Engine& e, std::int64_t address, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        WriteVarByte(e, address + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string_view StrBytesView(Engine& e, std::int64_t address) {
    if (!ByteInRange(e, address)) {
        ReportBytes(e, address);
        return {};
    }
    const auto* start = reinterpret_cast<const char*>(VarBytes(e) + address);
    const auto room = static_cast<std::size_t>(ByteCount(e) - address);
    const void* nul = std::memchr(start, 0, room);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : room;
    // The NUL is charged too, since the search read it.
    e.host.ChargeBytes(nul ? length + 1 : length);
    if (!nul)
        ReportBytes(e, ByteCount(e)); // no NUL before the end of the array
    return {start, length};
}

std::string ReadStrBytes(Engine& e, std::int64_t address) {
    return std::string(StrBytesView(e, address));
}

void WriteStrBytes(Engine& e, std::int64_t address, std::string_view bytes) {
    auto [first, last] = ClipRange(e, address, bytes.size());
    if (first == last)
        return;
    // The source skips the bytes clipped off in front: for address -2 copying starts at bytes[2].
    // memmove is needed because `bytes` may be a StrBytesView into these same variables and
    // overlap the target.
    std::memmove(VarBytes(e) + first, bytes.data() + (first - address),
                 static_cast<std::size_t>(last - first));
    e.host.ChargeBytes(static_cast<std::uint64_t>(last - first));
}

void FillStrBytes(Engine& e, std::int64_t address, std::uint64_t count, std::uint8_t value) {
    auto [first, last] = ClipRange(e, address, count);
    if (first == last)
        return;
    std::memset(VarBytes(e) + first, value, static_cast<std::size_t>(last - first));
    // Charged after clipping, so an enormous count costs no more than the array's size.
    e.host.ChargeBytes(static_cast<std::uint64_t>(last - first));
}

std::string ReadStrVar(Engine& e, std::int32_t n, std::int32_t p) {
    // For a bad n the address stays far below the array whatever p is, so the result is an empty
    // string.
    return ReadStrBytes(e, StrByteAddress(e, n, p));
}

} // namespace korva
