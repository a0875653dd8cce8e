// Windows command lines split into argument vectors, so that processes start
// without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The splitting rules of the Windows C runtime: blanks separate arguments,
// double quotes group, 2n backslashes before a quote give n backslashes and a
// quote toggle, 2n+1 give n backslashes and a literal quote, "" inside quotes
// is a literal quote. The program name (argument 0) ends at the first blank
// outside quotes and takes backslashes literally.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

} // namespace korva
