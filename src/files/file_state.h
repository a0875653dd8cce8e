// Records of the file layer held in the Engine.
#pragma once

#include "platform/file_namespace.h"
#include "platform/host_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korva {

// The one open file. A disk file opened for reading sits in `file`; a created
// one is written under a temporary name in `created` and renamed into place
// when it is closed. For an archive member both are empty and reads go to the
// archive's data file.
struct CurrentFile {
    HostFile file;
    ReplacementFile created;
    bool writeFailed = false; // a failed write discards the created file on close
    bool open = false;        // handle != -1
    int memberFlag = 0;
    std::string name;
};

struct FindFilesState {
    bool open = false; // search handle != -1
    std::vector<FindData> entries;
    std::size_t next = 0;
    FindData found;
};

// The open data archive; filled by the archive code.
struct ArchiveEntry {
    std::string name;         // Shift-JIS, at most 14 bytes
    std::uint64_t offset = 0; // in the data file (the appended form's base added)
    std::uint32_t size = 0;   // stored size
};
// The date, time and attributes of the directory entry of the same index.
struct ArchiveTagEntry {
    std::uint16_t attributes = 0; // low byte: FAT attribute bits
    std::uint16_t date = 0;       // FAT date, local time
    std::uint16_t time = 0;       // FAT time, local time
};
struct ArchiveState {
    bool loaded = false; // a directory is loaded and `data` is open
    HostFile data;
    std::int64_t dataSize = -1; // of `data` when it was opened; -1: ask the file
    std::vector<ArchiveEntry> directory;
    std::vector<ArchiveTagEntry> tags;
    std::array<std::uint8_t, 64> trailer{}; // the last trailer read from a program file
    // Case-folded name -> index of its first directory entry, built by the
    // opener. Empty (a directory filled by hand) means a linear search.
    std::unordered_map<std::string, std::size_t> index;
};

} // namespace korva
