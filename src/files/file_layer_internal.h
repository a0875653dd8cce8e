// Pieces the file layer's sources share.
#pragma once

#include "core/engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// name + a message suffix given in UTF-8.
std::string NameMessage(const std::string& name, const char* utf8Suffix);

// The handle reads and writes of the current file go to, or none.
HostFile* CurrentHandle(Engine& e);

// Closes a current disk file (never the archive's handle); a created file is
// renamed into place unless a write to it failed. False when a created file
// could not be put in place.
bool CloseCurrentDiskFile(Engine& e);

// Sizes `buffer` to n bytes, asking Retry/Cancel with `failText` while memory
// runs out. False on Cancel.
bool AllocateWithRetry(Engine& e, std::vector<std::uint8_t>& buffer, std::size_t n,
                       const std::string& failText);

// The box for a packed file that does not unpack.
void ReportCorruptFile(Engine& e, const std::string& name);

} // namespace korva
