/*
 * Splits a command line in one pass from left to right, with a single index shared by all steps.
 * The program name is read first under its own simpler rule, then each turn of the main loop skips
 * blanks and collects one argument. A blank line gives an empty list.
 */
#include "platform/command_line.h"

namespace korva {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

std::vector<std::string> SplitCommandLine(std::string_view s) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    if (i >= s.size())
        return args;

    // Program name: quotes group, nothing is escaped.
    std::string program;
    bool quoted = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (IsBlank(c) && !quoted) {
            break;
        } else {
            program += c;
        }
    }
    args.push_back(program);

    while (true) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (i >= s.size())
            break;
        std::string arg;
        quoted = false;
        while (i < s.size()) {
            char c = s[i];
            if (c == '\\') {
                std::size_t n = 0;
                while (i < s.size() && s[i] == '\\') {
                    ++n;
                    ++i;
                }
                // Three backslashes and a quote give one backslash and a literal quote. With two,
                // the quote is left in place for the next turn, which treats it as a toggle.
                if (i < s.size() && s[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (c == '"') {
                // The quoted state goes on after the pair: "a""b" gives a"b as one argument.
                if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (IsBlank(c) && !quoted)
                break;
            arg += c;
            ++i;
        }
        // Added even when empty, so "" counts as an argument.
        args.push_back(arg);
    }
    return args;
}

} // namespace korva
