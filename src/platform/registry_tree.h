// The registry's keys and values in memory: one tree per root handle. Names
// compare without regard to ASCII case; double-byte characters compare exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

struct RegistryValue {
    std::string name; // empty = the key's default value
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct RegistryKey {
    std::string name; // spelled as first created
    std::vector<RegistryKey> subkeys;
    std::vector<RegistryValue> values;
};

struct RegistryRoot {
    std::uint32_t handle = 0;
    RegistryKey key;
};

using RegistryTree = std::vector<RegistryRoot>;

// Names between backslashes outside double-byte characters; empty ones dropped.
std::vector<std::string> SplitKeyPath(std::string_view path);

RegistryKey* FindSubkey(RegistryKey& key, std::string_view name);
RegistryValue* FindValue(RegistryKey& key, std::string_view name);
RegistryRoot* FindRoot(RegistryTree& tree, std::uint32_t handle);
// The key at `path` (as SplitKeyPath gives it), or null.
RegistryKey* FindKey(RegistryTree& tree, std::uint32_t handle,
                     const std::vector<std::string>& path);
// The key, created with its missing parents; `created` tells whether any was new.
RegistryKey& MakeKey(RegistryTree& tree, std::uint32_t handle, const std::vector<std::string>& path,
                     bool& created);
// Sets the value, replacing one of the same name (which keeps its spelling).
void PutValue(RegistryKey& key, std::string_view name, std::uint32_t type,
              std::vector<std::uint8_t> data);

} // namespace korva
