#include "files/archive_lookup.h"

#include "core/engine.h"
#include "platform/sjis.h"

#include <algorithm>

namespace korva {

namespace {

constexpr std::size_t kArchiveNameSize = 14;

// The stored name up to its NUL, within its 14 bytes.
std::string_view StoredName(const ArchiveEntry& entry) {
    std::string_view s(entry.name);
    s = s.substr(0, std::min(s.find('\0'), kArchiveNameSize));
    return s;
}

} // namespace

const ArchiveEntry* FindArchiveMember(Engine& e, std::string_view name) {
    if (!e.archive.loaded)
        return nullptr;
    for (const ArchiveEntry& entry : e.archive.directory) {
        if (!SjisEqualNoCase(StoredName(entry), name))
            continue;
        std::int64_t dataSize = e.archive.data.Size();
        std::uint64_t end = static_cast<std::uint64_t>(entry.offset) + entry.size;
        if (dataSize < 0 || end > static_cast<std::uint64_t>(dataSize))
            return nullptr; // a damaged directory: the member is not there
        return &entry;
    }
    return nullptr;
}

} // namespace korva
