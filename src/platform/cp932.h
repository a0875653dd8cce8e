// Conversion between Shift-JIS (code page 932) and UTF-8, where text leaves
// the engine: captions, boxes, dialogs and file names on disk.
#pragma once

#include <string>
#include <string_view>

namespace korva {

// Bytes that do not convert become U+FFFD.
std::string Cp932ToUtf8(std::string_view sjis);
// Characters without a code page 932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

} // namespace korva
