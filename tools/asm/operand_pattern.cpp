/*
 * Works out whether a pattern accepts a given number of operands and which kind letter each
 * operand gets. The pattern string is parsed into a tree of items, and a backtracking matcher lays
 * exactly the requested number of operands over that tree. Both public functions rely on this
 * matcher: one asks about a single count, the other tries a range of counts and words the result
 * for a message.
 */
#include "asm/operand_pattern.h"

#include <vector>

namespace korva::kas {

namespace {

struct Item {
    char kind = 0; // 0 for an optional group
    bool repeat = false;
    std::vector<Item> group;
};

// The command table checks its patterns at compile time, so this trusts them.
std::vector<Item> ParseItems(std::string_view pattern, std::size_t& pos) {
    std::vector<Item> items;
    while (pos < pattern.size()) {
        const char c = pattern[pos++];
        // A ']' ends the innermost group. The position is shared by reference, so the enclosing
        // call carries on right after it.
        if (c == ']')
            break;
        if (c == '*') {
            if (!items.empty())
                items.back().repeat = true;
            continue;
        }
        Item item;
        if (c == '[')
            item.group = ParseItems(pattern, pos);
        else
            item.kind = c;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<Item> ParsePattern(std::string_view pattern) {
    std::size_t pos = 0;
    return ParseItems(pattern, pos);
}

// Matches items[i..] against exactly `n` operands, appending their kinds.
bool MatchFrom(const std::vector<Item>& items, std::size_t i, std::size_t n, std::string& kinds) {
    if (i == items.size())
        return n == 0;
    const Item& item = items[i];
    const std::size_t mark = kinds.size();
    if (item.kind != 0 && !item.repeat) {
        if (n == 0)
            return false;
        kinds += item.kind;
        if (MatchFrom(items, i + 1, n - 1, kinds))
            return true;
        kinds.resize(mark);
        return false;
    }
    // A repeat or a group can take 0 to n operands; the longest is tried first.
    for (std::size_t take = n + 1; take-- > 0;) {
        bool ok = false;
        if (item.kind != 0) {
            kinds.append(take, item.kind);
            ok = true;
        } else {
            ok = take == 0 || MatchFrom(item.group, 0, take, kinds);
        }
        if (ok && MatchFrom(items, i + 1, n - take, kinds))
            return true;
        // Drops the letters of this attempt before a shorter one is tried. With "[R]V" and one
        // operand the group first takes it, V finds none left, and the retry with an empty group
        // yields "V".
        kinds.resize(mark);
    }
    return false;
}

bool HasRepeat(const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (item.repeat || HasRepeat(item.group))
            return true;
    }
    return false;
}

// Counts a repeated item once. That is still no less than the smallest accepted count, which is
// all the caller needs when there is a repeat.
std::size_t MostOperands(const std::vector<Item>& items) {
    std::size_t total = 0;
    for (const Item& item : items)
        total += item.kind != 0 ? 1 : MostOperands(item.group);
    return total;
}

} // namespace

std::optional<std::string> MatchOperands(std::string_view pattern, std::size_t count) {
    std::string kinds;
    if (MatchFrom(ParsePattern(pattern), 0, count, kinds))
        return kinds;
    return std::nullopt;
}

std::string DescribeOperandCounts(std::string_view pattern) {
    const std::vector<Item> items = ParsePattern(pattern);
    std::vector<std::size_t> counts;
    std::string scratch;
    // Counts are found in ascending order, so front() is the smallest. The list cannot stay empty,
    // because taking each item once matches the last n.
    for (std::size_t n = 0; n <= MostOperands(items); ++n) {
        scratch.clear();
        if (MatchFrom(items, 0, n, scratch))
            counts.push_back(n);
    }
    const auto plural = [](std::size_t last) { return last == 1 ? " operand" : " operands"; };
    if (HasRepeat(items) && counts.front() == 0)
        return "any number of operands";
    if (HasRepeat(items))
        return "at least " + std::to_string(counts.front()) + plural(counts.front());
    if (counts.size() == 1 && counts[0] == 0)
        return "no operands";
    std::string text;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (k > 0)
            text += k + 1 == counts.size() ? " or " : ", ";
        text += std::to_string(counts[k]);
    }
    return text + (counts.size() == 1 ? plural(counts[0]) : " operands");
}

} // namespace korva::kas
