/*
 * Walks a path character by character from its start, because a final byte 0x5C can be told from a
 * trail byte only by knowing where the last character begins.
 */
#include "files/path_helpers.h"

#include "platform/sjis.h"

#include <cstdint>

namespace korva {

bool EndsWithBackslash(std::string_view path) {
    bool last = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsSjisLead(static_cast<std::uint8_t>(path[i]))) {
            ++i;
            last = false;
        } else {
            last = path[i] == '\\';
        }
    }
    return last;
}

void AddTrailingBackslash(std::string& path) {
    if (!EndsWithBackslash(path))
        path += '\\';
}

void CutTrailingBackslash(std::string& path) {
    if (EndsWithBackslash(path))
        path.pop_back();
}

} // namespace korva
