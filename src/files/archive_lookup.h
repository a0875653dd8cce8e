// Finding a member of the open data archive by name.
#pragma once

#include "files/file_state.h"

#include <string_view>

namespace korva {

struct Engine;

// The first directory entry whose name equals `name` without regard to case
// (ASCII only, double-byte characters compared whole), or none when no
// archive is loaded, no entry matches, or the first matching entry's bytes
// would lie past the end of the data file.
const ArchiveEntry* FindArchiveMember(Engine& e, std::string_view name);

} // namespace korva
