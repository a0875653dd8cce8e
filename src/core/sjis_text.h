// The system's own texts are written in UTF-8 in the source and used as
// Shift-JIS at run time.
#pragma once

#include "platform/cp932.h"

#include <string>
#include <string_view>

namespace korva {

inline std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

} // namespace korva
