// Named single-instance locks shared by all programs of the user: one lock
// file per name in a lock folder, held with flock, so a crashed program never
// leaves a stale lock.
#pragma once

#include "platform/host.h"

#include <filesystem>

namespace korva {

LockResult AcquireLockFile(const std::filesystem::path& folder, const std::string& name,
                           std::unique_ptr<NamedLock>& lock);

// Whether a lock of that name is held by anyone now.
bool LockFileHeld(const std::filesystem::path& folder, const std::string& name);

// The lock folder of this user when nothing else is configured.
std::filesystem::path DefaultLockFolder();

} // namespace korva
