// The answers file of automated runs: one answer a line, used in order.
//   ok | cancel | retry | yes | no | abort | ignore   a button
//   ok TEXT                                          a dialog's OK with its edit text (UTF-8)
//   slider ID POS | list ID ITEM | check ID 0|1      a change to a control of the open
//                                                    dialog of controls, before its button
// Blank lines and lines starting with # are skipped.
#pragma once

#include "platform/headless/headless_host.h"

#include <deque>
#include <string_view>

namespace korva {

std::deque<BoxReply> ParseReplies(std::string_view text);

} // namespace korva
