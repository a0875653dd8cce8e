// Records of the file layer held in the Engine.
#pragma once

#include "platform/file_namespace.h"
#include "platform/host_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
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
    std::string name; // Shift-JIS, at most 14 bytes
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};
struct ArchiveState {
    bool loaded = false;
    HostFile data;
    std::vector<ArchiveEntry> directory;
};

} // namespace korva
