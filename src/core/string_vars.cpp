#include "core/string_vars.h"

#include "core/engine.h"
#include "core/log_kinds.h"

#include <algorithm>
#include <utility>

namespace korva {

namespace {

std::int64_t ByteCount(const Engine& e) {
    return static_cast<std::int64_t>(e.scriptVars.size()) * 4;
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

std::uint8_t ByteAt(const Engine& e, std::int64_t address) {
    auto word = static_cast<std::uint32_t>(e.scriptVars[static_cast<std::size_t>(address >> 2)]);
    return static_cast<std::uint8_t>(word >> ((address & 3) * 8));
}

void PutByte(Engine& e, std::int64_t address, std::uint8_t value) {
    auto& var = e.scriptVars[static_cast<std::size_t>(address >> 2)];
    auto shift = static_cast<unsigned>((address & 3) * 8);
    auto word = static_cast<std::uint32_t>(var);
    word = (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
    var = static_cast<std::int32_t>(word);
}

// The part of [address, address + count) inside the array, as [first, last);
// reports when it is not the whole range.
std::pair<std::int64_t, std::int64_t> ClipRange(Engine& e, std::int64_t address,
                                                std::uint64_t count) {
    if (count == 0)
        return {0, 0};
    const std::int64_t size = ByteCount(e);
    // Addresses lie within 2^62 of 0 and counts below 2^40 matter: beyond
    // that the range runs past the end of any array anyway.
    const std::int64_t end =
        address + static_cast<std::int64_t>(std::min<std::uint64_t>(count, std::uint64_t{1} << 40));
    const std::int64_t first = std::clamp<std::int64_t>(address, 0, size);
    const std::int64_t last = std::clamp<std::int64_t>(end, 0, size);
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
    e.strVarTable[static_cast<std::size_t>(n)] = varIndex;
}

std::uint8_t ReadVarByte(Engine& e, std::int64_t address) {
    if (!ByteInRange(e, address)) {
        ReportBytes(e, address);
        return 0;
    }
    return ByteAt(e, address);
}

void WriteVarByte(Engine& e, std::int64_t address, std::uint8_t value) {
    if (!ByteInRange(e, address)) {
        ReportBytes(e, address);
        return;
    }
    PutByte(e, address, value);
}

std::uint32_t ReadVarBytesLE(Engine& e, std::int64_t address, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint32_t>(ReadVarByte(e, address + i)) << (8 * i);
    return value;
}

void WriteVarBytesLE(Engine& e, std::int64_t address, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        WriteVarByte(e, address + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string ReadStrBytes(Engine& e, std::int64_t address) {
    std::string out;
    if (!ByteInRange(e, address)) {
        ReportBytes(e, address);
        return out;
    }
    const std::int64_t size = ByteCount(e);
    std::int64_t a = address;
    for (; a < size; ++a) {
        std::uint8_t b = ByteAt(e, a);
        if (b == 0)
            return out;
        out.push_back(static_cast<char>(b));
    }
    ReportBytes(e, a); // no NUL before the end of the array
    return out;
}

void WriteStrBytes(Engine& e, std::int64_t address, std::string_view bytes) {
    auto [first, last] = ClipRange(e, address, bytes.size());
    for (std::int64_t a = first; a < last; ++a)
        PutByte(e, a, static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(a - address)]));
}

void FillStrBytes(Engine& e, std::int64_t address, std::uint64_t count, std::uint8_t value) {
    auto [first, last] = ClipRange(e, address, count);
    for (std::int64_t a = first; a < last; ++a)
        PutByte(e, a, value);
}

std::string ReadStrVar(Engine& e, std::int32_t n, std::int32_t p) {
    return ReadStrBytes(e, StrByteAddress(e, n, p));
}

} // namespace korva
