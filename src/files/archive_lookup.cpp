/*
 * Looks up directory entries by name and pairs them with their TAG data. IndexArchiveDirectory
 * maps folded names to directory positions, and a lookup folds its argument the same way; both
 * sides must keep using FoldArchiveName or names stop matching. With an empty index the directory
 * is scanned in order instead.
 */
#include "files/archive_lookup.h"

#include "core/engine.h"
#include "files/archive_format.h"
#include "platform/sjis.h"

#include <algorithm>
#include <functional>

namespace korva {

namespace {

// The stored name up to its NUL, within its 14 bytes.
std::string_view StoredName(const ArchiveEntry& entry) {
    std::string_view s(entry.name);
    // Without a NUL, find gives npos, and min turns that into the 14-byte limit.
    s = s.substr(0, std::min(s.find('\0'), kArchiveNameBytes));
    return s;
}

const ArchiveEntry* FirstMatch(const ArchiveState& archive, std::string_view name) {
    if (!archive.index.empty()) {
        // No stored name is longer than its field.
        if (name.size() > kArchiveNameBytes)
            return nullptr;
        auto it = archive.index.find(FoldArchiveName(name));
        return it == archive.index.end() ? nullptr : &archive.directory[it->second];
    }
    for (const ArchiveEntry& entry : archive.directory)
        if (SjisEqualNoCase(StoredName(entry), name))
            return &entry;
    return nullptr;
}

} // namespace

std::string FoldArchiveName(std::string_view name) {
    std::string folded(name);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        auto c = static_cast<std::uint8_t>(folded[i]);
        // A trail byte can have the value of an ASCII letter: in 0x83 0x61 the 0x61 is not an 'a'.
        if (IsSjisLead(c))
            ++i; // the trail byte stays as it is
        else if (c >= 'a' && c <= 'z')
            folded[i] = static_cast<char>(c - 32);
    }
    return folded;
}

// Duplicate names keep their first position because try_emplace does not overwrite, which matches
// the linear scan.
void IndexArchiveDirectory(ArchiveState& archive) {
    archive.index.clear();
    archive.index.reserve(archive.directory.size());
    for (std::size_t i = 0; i < archive.directory.size(); ++i)
        archive.index.try_emplace(FoldArchiveName(StoredName(archive.directory[i])), i);
}

const ArchiveEntry* FindArchiveMember(Engine& e, std::string_view name) {
    if (!e.archive.loaded)
        return nullptr;
    const ArchiveEntry* entry = FirstMatch(e.archive, name);
    if (entry == nullptr)
        return nullptr;
    // A negative cached size means it is not known, so the handle is asked.
    std::int64_t dataSize = e.archive.dataSize >= 0 ? e.archive.dataSize : e.archive.data.Size();
    std::uint64_t end = entry->offset + entry->size;
    if (dataSize < 0 || end > static_cast<std::uint64_t>(dataSize))
        return nullptr; // a damaged directory: the member is not there
    return entry;
}

const ArchiveTagEntry* FindArchiveTag(const Engine& e, const ArchiveEntry& member) {
    const std::vector<ArchiveEntry>& dir = e.archive.directory;
    // std::less orders unrelated pointers too, which the built-in < does not promise. The member
    // must be an element of the directory itself; a copy gets no tag.
    std::less<const ArchiveEntry*> before;
    if (dir.empty() || before(&member, dir.data()) || !before(&member, dir.data() + dir.size()))
        return nullptr;
    auto i = static_cast<std::size_t>(&member - dir.data());
    return i < e.archive.tags.size() ? &e.archive.tags[i] : nullptr;
}

} // namespace korva
