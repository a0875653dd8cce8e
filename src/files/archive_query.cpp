// Member queries and file times of disk files and members.
#include "files/archive.h"
#include "files/archive_lookup.h"
#include "files/archive_time.h"
#include "files/file_layer.h"

namespace korva {

// Also 0 for an entry whose bytes would pass the end of the data file, since FindArchiveMember
// refuses it.
int ArchiveHasMember(Engine& e, const std::string& name) {
    return FindArchiveMember(e, name) != nullptr ? 1 : 0;
}

std::int32_t ArchiveMemberOffset(Engine& e, const std::string& name) {
    const ArchiveEntry* member = FindArchiveMember(e, name);
    // The low 32 bits are handed out as a signed value: offset 0x80000000 reads as -2147483648, so
    // a negative result alone does not mean absence.
    return member != nullptr ? static_cast<std::int32_t>(static_cast<std::uint32_t>(member->offset))
                             : -1;
}

std::int32_t ArchiveMemberSize(Engine& e, const std::string& name) {
    const ArchiveEntry* member = FindArchiveMember(e, name);
    return member != nullptr ? static_cast<std::int32_t>(member->size) : -1;
}

int ArchiveGetFileTime(Engine& e, SystemTime& out, const std::string& name) {
    const ArchiveEntry* member = FindArchiveMember(e, name);
    if (member == nullptr)
        return 0;
    // A member without a usable date still counts as found: the result is 1 with a blank record.
    out = SystemTime{};
    if (const ArchiveTagEntry* tag = FindArchiveTag(e, *member)) {
        // A date that names no real day reads as no date.
        if (auto t = DosDateTimeToSystemTime(tag->date, tag->time))
            out = *t;
    }
    return 1;
}

// Leaves out untouched unless it returns 1, so GetFileTimeAny can go on to the archive with the
// same record.
int DiskGetFileTime(Engine& e, SystemTime& out, const std::string& name) {
    HostFile file = OpenDataFile(e, name, kGenericRead, 0);
    if (!file.IsOpen())
        return 0;
    std::optional<FileTime> written = file.LastWriteTime();
    if (!written)
        return 0;
    out = FileTimeToLocalSystemTime(*written);
    return 1;
}

// A disk file takes precedence over a member of the same name.
int GetFileTimeAny(Engine& e, SystemTime& out, const std::string& name) {
    if (DiskGetFileTime(e, out, name) != 0)
        return 1;
    return ArchiveGetFileTime(e, out, name);
}

int SetFileTimeAny(Engine& e, const SystemTime& time, const std::string& name) {
    HostFile file = OpenDataFile(e, name, kGenericRead | kGenericWrite, 0);
    if (file.IsOpen()) {
        // Once a disk file has opened, its result is final; a time that cannot be converted gives
        // 0 without a look in the archive.
        std::optional<FileTime> utc = LocalSystemTimeToFileTime(time);
        return utc && file.SetLastWriteTime(*utc) ? 1 : 0;
    }
    // For a member, success means that it exists; no time is stored.
    return FindArchiveMember(e, name) != nullptr ? 1 : 0;
}

} // namespace korva
