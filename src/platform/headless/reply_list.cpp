/*
 * Turns the text of an answers file into a queue of replies in line order. ParseReplies isolates
 * each line and its lower-cased first word, tries the word as a control change, then as a button
 * name, and drops the line if neither fits. Nothing is reported for a dropped line, so the queue
 * can be shorter than the file.
 */
#include "platform/headless/reply_list.h"

#include "platform/cp932.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string>

namespace korva {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

int ButtonByName(const std::string& word) {
    static const std::pair<const char*, int> kNames[] = {
        {"ok", IdOk}, {"cancel", IdCancel}, {"retry", IdRetry},  {"yes", IdYes},
        {"no", IdNo}, {"abort", IdAbort},   {"ignore", IdIgnore}};
    for (auto [name, id] : kNames)
        if (word == name)
            return id;
    // 0 can mean "no such button" because the ids start at 1.
    return 0;
}

// "slider ID POS", "list ID ITEM", "check ID STATE": a change to a control.
std::optional<BoxReply> ControlChange(const std::string& word, const std::string& line) {
    static const std::pair<const char*, DialogControlKind> kKinds[] = {
        {"slider", DialogControlKind::Slider},
        {"list", DialogControlKind::DropList},
        {"check", DialogControlKind::CheckBox}};
    for (const auto& kind : kKinds) {
        if (word != kind.first)
            continue;
        // `line` must begin with `word`, as the caller's trimming ensures. "slider 3 40" leaves "
        // 3 40", giving control 3 and value 40 with button 0. If a number is missing, the caller
        // finds no button called "slider" either and skips the line.
        std::istringstream fields(line.substr(word.size()));
        BoxReply reply;
        reply.button = 0;
        reply.control = kind.second;
        if (!(fields >> reply.controlId >> reply.controlValue))
            return std::nullopt;
        return reply;
    }
    return std::nullopt;
}

} // namespace

std::deque<BoxReply> ParseReplies(std::string_view text) {
    std::deque<BoxReply> replies;
    std::size_t pos = 0;
    // With <= the last pass may start at the very end, where find and substr are still valid; it
    // yields an empty line, which is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        // A # later in the line is kept, so "ok #1" answers with the text "#1".
        if (start == std::string::npos || line[start] == '#')
            continue;
        line = line.substr(start);
        std::size_t space = line.find(' ');
        std::string word = Lower(line.substr(0, space));
        if (auto change = ControlChange(word, line)) {
            replies.push_back(*change);
            continue;
        }
        int button = ButtonByName(word);
        if (button == 0)
            continue; // an unknown word answers nothing
        BoxReply reply;
        reply.button = button;
        // Only the one space after the word is dropped; further spaces belong to the text. It is
        // converted because texts crossing the Host interface are Shift-JIS.
        if (space != std::string::npos)
            reply.text = Utf8ToCp932(line.substr(space + 1));
        replies.push_back(reply);
    }
    return replies;
}

} // namespace korva
