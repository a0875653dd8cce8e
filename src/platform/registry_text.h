// The registry's text form on disk: one readable line per key and per value.
#pragma once

#include "platform/registry_tree.h"

#include <string>
#include <string_view>
#include <vector>

namespace korva {

std::string SerialiseRegistry(const RegistryTree& tree);
// Every line that cannot be read is skipped and told in `log` (cleared first).
RegistryTree ParseRegistry(std::string_view text, std::vector<std::string>& log);

} // namespace korva
