/*
 * Turns a choice's size into a cursor offset, working out width and height independently.
 */
#include "removal/choice_cursor.h"

#include "core/engine.h"
#include "core/program_profile.h"

namespace korva {

CursorOffset ChoiceCursorOffset(const Engine& e, std::int64_t width, std::int64_t height) {
    if (e.profile.kind == ProgramKind::Peltan)
        return {3 * width / 4, height / 2};
    // Both forms meet at the limits: width 120 gives 90, height 60 gives 30.
    return {width <= 120 ? 3 * width / 4 : width - 30, height <= 60 ? height / 2 : height - 30};
}

} // namespace korva
