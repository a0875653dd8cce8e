// The cursor point of a choice without a cursor position of its own, in both
// programs: they agree on small choices and part on large ones.
#include "removal/choice_cursor.h"

#include "core/engine.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

namespace korva::test {
namespace {

class ChoiceCursorTest : public EngineFixture {};

TEST_F(ChoiceCursorTest, LargeChoicesPartTheTwoPrograms) {
    struct Case {
        std::int64_t w, h;
        CursorOffset korva, peltan;
    } cases[] = {
        {120, 60, {90, 30}, {90, 30}},    // the largest size both treat alike
        {121, 61, {91, 31}, {90, 30}},    // KORVA: 30 in from the edges
        {400, 100, {370, 70}, {300, 50}}, // PELTAN: the fractions at any size
        {7, 5, {5, 2}, {5, 2}},           // truncated
        {-6, -3, {-4, -1}, {-4, -1}},     // toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        CursorOffset k = ChoiceCursorOffset(NewEngine(KorvaProfile()), c.w, c.h);
        EXPECT_EQ(k.x, c.korva.x);
        EXPECT_EQ(k.y, c.korva.y);
        CursorOffset p = ChoiceCursorOffset(NewEngine(PeltanProfile()), c.w, c.h);
        EXPECT_EQ(p.x, c.peltan.x);
        EXPECT_EQ(p.y, c.peltan.y);
    }
}

} // namespace
} // namespace korva::test
