// Finding a member of the open data archive by name.
#pragma once

#include "files/file_state.h"

#include <string>
#include <string_view>

namespace korva {

struct Engine;

// The first directory entry whose name equals `name` without regard to case
// (ASCII only, double-byte characters compared whole), or none when no
// archive is loaded, no entry matches, or the first matching entry's bytes
// would lie past the end of the data file.
const ArchiveEntry* FindArchiveMember(Engine& e, std::string_view name);

// The TAG data of a directory entry, or none when the TAG table is missing or
// shorter than the directory up to that entry.
const ArchiveTagEntry* FindArchiveTag(const Engine& e, const ArchiveEntry& member);

// The name with ASCII letters folded to upper case outside double-byte
// characters: two names are equal without regard to case exactly when their
// folded forms are equal.
std::string FoldArchiveName(std::string_view name);

// Builds the lookup index of a freshly loaded directory.
void IndexArchiveDirectory(ArchiveState& archive);

} // namespace korva
