// Reading a file, or the stored or packed data of a state-form file, into a
// caller's buffer.
#include "core/message_box.h"
#include "files/file_layer.h"
#include "files/file_layer_internal.h"
#include "files/lzss.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {

// The header of a file in the state-file form: 00 FF 80, then 0 for stored
// data or another value for one PackedBlock.
constexpr std::uint8_t kStateMagic[3] = {0x00, 0xFF, 0x80};

// The common tail: skip `offset` bytes from the current position, then read
// what is left (at most `maximum` when it is above 0, and never more than
// `dest` holds).
int ReadRest(Engine& e, const std::string& name, std::span<std::uint8_t> dest, std::uint32_t offset,
             std::uint32_t maximum, std::uint32_t size) {
    if (offset != 0) {
        std::int32_t high = 0;
        while (SeekOpenFile(e, static_cast<std::int32_t>(offset), &high, SeekFrom::Current) ==
               kSeekFailed) {
            if (!AskRetry(e, NameMessage(name, " が open できません"))) {
                CloseOpenFile(e);
                return 0;
            }
            high = 0;
        }
        size = offset < size ? size - offset : 0;
    }
    if (maximum > 0 && maximum < size)
        size = maximum;
    size = static_cast<std::uint32_t>(std::min<std::size_t>(size, dest.size()));
    std::uint32_t read = 0;
    int ok = ReadOpenFile(e, dest.data(), size, read);
    CloseOpenFile(e);
    return ok;
}

} // namespace

int ReadFileToBuffer(Engine& e, const std::string& name, std::span<std::uint8_t> dest,
                     std::uint32_t offset, std::uint32_t maximum) {
    std::uint32_t size = 0;
    if (OpenReadFile(e, name, size) == -1)
        return 0;
    return ReadRest(e, name, dest, offset, maximum, size);
}

int ReadPackedFileToBuffer(Engine& e, const std::string& name, std::span<std::uint8_t> dest,
                           std::uint32_t offset, std::uint32_t maximum) {
    std::uint32_t size = 0;
    if (OpenReadFile(e, name, size) == -1)
        return 0;
    std::uint8_t header[4] = {};
    std::uint32_t read = 0;
    if (ReadOpenFile(e, header, 4, read) == 0 || read < 4 ||
        std::memcmp(header, kStateMagic, sizeof kStateMagic) != 0) {
        CloseOpenFile(e);
        return 0;
    }
    size -= 4;
    if (header[3] == 0)
        return ReadRest(e, name, dest, offset, maximum, size);

    std::string noMemory = NameMessage(name, " が open できません");
    std::vector<std::uint8_t> block;
    if (!AllocateWithRetry(e, block, size, noMemory)) {
        CloseOpenFile(e);
        return 0;
    }
    int ok = ReadOpenFile(e, block.data(), size, read);
    CloseOpenFile(e);
    if (ok == 0 || read != size)
        return 0;
    if (!UnpackedSizePlausible(block)) {
        ReportCorruptFile(e, name);
        return 0;
    }
    // Unpack only as far as the caller takes, into a buffer of our own, so a
    // damaged stream leaves the destination untouched.
    std::uint32_t unpacked = ReadPackedHeader(block)->unpackedSize;
    std::uint32_t count = offset < unpacked ? unpacked - offset : 0;
    if (maximum > 0 && maximum < count)
        count = maximum;
    count = static_cast<std::uint32_t>(std::min<std::size_t>(count, dest.size()));
    if (count == 0)
        return 1;
    std::vector<std::uint8_t> data;
    if (!AllocateWithRetry(e, data, static_cast<std::size_t>(offset) + count, noMemory))
        return 0;
    if (!LzssDecode(block, data, static_cast<std::uint32_t>(data.size()))) {
        ReportCorruptFile(e, name);
        return 0;
    }
    std::copy_n(data.begin() + offset, count, dest.begin());
    return 1;
}

} // namespace korva
