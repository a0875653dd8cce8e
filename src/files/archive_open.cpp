// Opening the archive in its two forms, and closing it.
#include "core/message_box.h"
#include "files/archive.h"
#include "files/archive_format.h"
#include "files/archive_lookup.h"
#include "files/file_layer.h"
#include "files/file_layer_internal.h"

#include <new>

namespace korva {

namespace {

// Reads `size` bytes from `offset`, after checking that they lie inside the
// file: a damaged size never reaches the allocator.
bool ReadRange(HostFile& file, std::uint64_t offset, std::uint64_t size,
               std::vector<std::uint8_t>& out) {
    out.clear();
    std::int64_t fileSize = file.Size();
    // The offset is tested first so that the subtraction cannot wrap, and comparing size with the
    // remainder avoids overflow in offset + size. In a 100-byte file, offset 90 with size 20 is
    // refused because 20 > 10. The last test is there because Read takes a 32-bit count.
    if (fileSize < 0 || offset > static_cast<std::uint64_t>(fileSize) ||
        size > static_cast<std::uint64_t>(fileSize) - offset || size > 0xFFFFFFFFu)
        return false;
    try {
        out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    std::uint32_t read = 0;
    // A short read counts as a failure, and the partial data is dropped.
    if (file.Seek(static_cast<std::int64_t>(offset), SeekFrom::Begin) < 0 ||
        !file.Read(out.data(), static_cast<std::uint32_t>(size), read) || read != size) {
        out = {};
        return false;
    }
    return true;
}

bool ReadWholeFile(HostFile& file, std::vector<std::uint8_t>& out) {
    std::int64_t size = file.Size();
    return size >= 0 && ReadRange(file, 0, static_cast<std::uint64_t>(size), out);
}

// Missing means the file did not open and the caller's flag forbade asking; Cancelled means the
// user gave up at the retry box.
enum class TableLoad { Loaded, Missing, Cancelled };

// A list or TAG file, read whole through the search path.
TableLoad LoadTableFile(Engine& e, const std::string& name, int flag,
                        std::vector<std::uint8_t>& out) {
    const std::string failText = NameMessage(name, " が open できません");
    // Each retry opens the file afresh. A file that opens but cannot be read leads to the box
    // whatever the flag is; flag 0 silences a failed open alone.
    for (;;) {
        HostFile file = OpenDataFile(e, name, kGenericRead, 1);
        if (file.IsOpen()) {
            if (ReadWholeFile(file, out))
                return TableLoad::Loaded;
        } else if (flag == 0) {
            return TableLoad::Missing;
        }
        if (!AskRetry(e, failText))
            return TableLoad::Cancelled;
    }
}

// Takes ownership of the data handle and both tables. The index is built last because it is made
// from the directory just stored.
void Install(Engine& e, HostFile data, std::vector<ArchiveEntry> directory,
             std::vector<ArchiveTagEntry> tags) {
    ArchiveState& a = e.archive;
    a.data = std::move(data);
    // The size is kept so that FindArchiveMember can check bounds without asking the handle each
    // time.
    a.dataSize = a.data.Size();
    a.directory = std::move(directory);
    a.tags = std::move(tags);
    a.loaded = true;
    IndexArchiveDirectory(a);
}

// Reads the last 64 bytes of the file into the trailer; whether they are a trailer at all is for
// ParseArchiveTrailer to decide.
bool ReadTrailer(HostFile& file, std::array<std::uint8_t, kArchiveTrailerSize>& trailer) {
    std::int64_t end = file.Seek(0, SeekFrom::End);
    if (end < static_cast<std::int64_t>(kArchiveTrailerSize))
        return false; // a seek before the start of the file
    std::uint32_t read = 0;
    return file.Seek(end - static_cast<std::int64_t>(kArchiveTrailerSize), SeekFrom::Begin) >= 0 &&
           file.Read(trailer.data(), kArchiveTrailerSize, read) && read == kArchiveTrailerSize;
}

} // namespace

// Returns 0 when the user cancels, else 1, also when a table is missing and flag is 0;
// e.archive.loaded tells the two apart. The old archive is closed first and the tables stay in
// locals until the data file opens, so an early return leaves no archive loaded.
int OpenArchive(Engine& e, const std::string& dataFile, const std::string& listFile,
                const std::string& tagFile, int flag) {
    if (e.archive.loaded)
        CloseArchive(e);

    std::vector<std::uint8_t> list;
    switch (LoadTableFile(e, listFile, flag, list)) {
    case TableLoad::Missing:
        return 1;
    case TableLoad::Cancelled:
        return 0;
    case TableLoad::Loaded:
        break;
    }
    std::vector<std::uint8_t> tag;
    if (!tagFile.empty()) {
        switch (LoadTableFile(e, tagFile, flag, tag)) {
        case TableLoad::Missing:
            return 1; // the directory goes too: no archive
        case TableLoad::Cancelled:
            return 0;
        case TableLoad::Loaded:
            break;
        }
    }
    // The flag plays no part here: a data file that does not open always brings up the box.
    for (;;) {
        HostFile data = OpenDataFile(e, dataFile, kGenericRead, 1);
        if (data.IsOpen()) {
            // Offsets in a list file count from the start of the data file, hence the default base
            // of 0. Without a TAG file the tag table is empty.
            Install(e, std::move(data), ParseArchiveDirectory(list), ParseArchiveTags(tag));
            return 1;
        }
        if (!AskRetry(e, NameMessage(dataFile, " が open できません")))
            return 0;
    }
}

int OpenExeArchive(Engine& e, const std::string& path) {
    HostFile file = e.host.Files().OpenRead(path);
    if (!file.IsOpen())
        return 0;
    const std::string failText = NameMessage(path, " が open できません");
    std::array<std::uint8_t, kArchiveTrailerSize> trailer{};
    while (!ReadTrailer(file, trailer)) {
        if (!AskRetry(e, failText))
            return 0;
    }
    // The raw trailer is stored before it is checked, so it is replaced even when the file turns
    // out to hold no archive. The loaded archive is closed only after the check, so a file with no
    // valid trailer leaves it in use.
    e.archive.trailer = trailer;
    std::optional<ArchiveTrailerFields> fields = ParseArchiveTrailer(trailer);
    if (!fields)
        return 0;

    if (e.archive.loaded)
        CloseArchive(e);
    std::vector<std::uint8_t> dir, tag;
    // The trailer's offsets and sizes are checked against the file before
    // anything is allocated; tables outside it count as a failed read.
    while (!ReadRange(file, fields->dirOffset, fields->dirSize, dir) ||
           !ReadRange(file, fields->tagOffset, fields->tagSize, tag) ||
           file.Seek(0, SeekFrom::Begin) < 0) {
        if (!AskRetry(e, failText))
            return 0;
    }
    // The program file's own handle becomes the data handle, and base is added to each stored
    // offset.
    Install(e, std::move(file), ParseArchiveDirectory(dir, fields->base), ParseArchiveTags(tag));
    return 1;
}

// Pointers got from FindArchiveMember or FindArchiveTag are invalid after this, since both tables
// are emptied. The stored trailer is left alone.
void CloseArchive(Engine& e) {
    ArchiveState& a = e.archive;
    a.loaded = false;
    a.data.Close();
    a.dataSize = -1;
    a.directory = {};
    a.tags = {};
    a.index = {};
}

void InstallArchiveHooks(Engine& e) {
    e.hooks.OpenExeArchive = &OpenExeArchive;
    e.hooks.OpenArchive = &OpenArchive;
    e.hooks.CloseArchive = &CloseArchive;
}

} // namespace korva
