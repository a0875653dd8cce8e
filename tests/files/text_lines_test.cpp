// Text files read as line tables, and the Shift-JIS aware path and text
// helpers.
#include "files/text_lines.h"

#include "asm/pack_script.h"
#include "core/engine.h"
#include "core/sjis_text.h"
#include "core/startup.h"
#include "files/path_helpers.h"
#include "files/string_helpers.h"
#include "support/engine_fixture.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

class TextLinesTest : public EngineFixture {
  protected:
    std::vector<std::string> Lines(Engine& e) {
        std::vector<std::string> lines;
        for (int i = 0; i < GetTextLineCount(e); ++i)
            lines.push_back(Line(e, i));
        return lines;
    }
    std::string Line(Engine& e, int i, std::size_t room = 300) {
        Bytes dest(room, '#');
        std::size_t n = GetTextLine(e, dest, i);
        EXPECT_EQ(dest[n], 0);
        return std::string(dest.begin(), dest.begin() + static_cast<long>(n));
    }
};

TEST_F(TextLinesTest, LinesEndAtPairsOrAtAFinalLineEnd) {
    Engine& e = NewEngine();
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"A\r\nB", {"A", "B"}},
        {"A\r\n", {"A", ""}},
        {"A\rB", {"A\rB"}},       // a lone CR is part of its line
        {"A\nB\n", {"A\nB", ""}}, // so is a lone LF, unless it is the last byte
        {"A\n\rB", {"A", "B"}},
        {"A\r", {"A", ""}},
        {"A\x1A\r\nB", {"A"}},
        {"", {""}},
        {"one\r\n\r\nthree", {"one", "", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        WriteGameFile("TEXT.TXT", c.text);
        ASSERT_EQ(LoadTextLines(e, "TEXT.TXT"), 1);
        EXPECT_THAT(Lines(e), ElementsAreArray(c.lines));
        // Outside the table: an empty string.
        EXPECT_EQ(Line(e, GetTextLineCount(e)), "");
        EXPECT_EQ(Line(e, -1), "");
    }
}

TEST_F(TextLinesTest, PackedFilesAreUnpackedAndFailuresLeaveNoLines) {
    Engine& e = NewEngine();
    WriteGameFile("PACKED.TXT", PackScript(Bytes{'x', '\r', '\n', 'y'}));
    ASSERT_EQ(LoadTextLines(e, "PACKED.TXT"), 1);
    EXPECT_THAT(Lines(e), ElementsAreArray({"x", "y"}));

    Reply(IdCancel);
    EXPECT_EQ(LoadTextLines(e, "MISSING.TXT"), 0);
    EXPECT_EQ(GetTextLineCount(e), 0);
    EXPECT_EQ(Line(e, 0), "");

    ASSERT_EQ(LoadTextLines(e, "PACKED.TXT"), 1);
    AppTerm(e);
    EXPECT_EQ(GetTextLineCount(e), 0);
    EXPECT_FALSE(e.textLines.text);
}

TEST_F(TextLinesTest, LinesAreCutToTheDestinationAtWholeCharacters) {
    Engine& e = NewEngine();
    // "ab" then three double-byte characters.
    const std::string line = "ab" + Sjis("表示ソ");
    WriteGameFile("TEXT.TXT", line + "\r\nnext");
    ASSERT_EQ(LoadTextLines(e, "TEXT.TXT"), 1);
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {300, line},
        {9, line},                // 8 bytes and the NUL
        {8, "ab" + Sjis("表示")}, // the last character would lose its trail byte
        {4, "ab"},                // room for 3 bytes: "表" does not fit
        {1, ""},
    };
    for (const auto& [room, expected] : cases) {
        SCOPED_TRACE(room);
        EXPECT_EQ(Line(e, 0, room), expected);
    }
    Bytes none;
    EXPECT_EQ(GetTextLine(e, none, 0), 0u); // no room even for the NUL
}

TEST(StringHelpersTest, TrailingBackslashesAreSingleByteOnly) {
    const std::string hyo = "\x95\x5C"; // "表": its trail byte is 0x5C
    const std::vector<std::pair<std::string, std::string>> cut = {
        {"C:\\GAME\\", "C:\\GAME"},
        {"C:\\GAME", "C:\\GAME"},
        {"\\\\", "\\"}, // one backslash only
        {"C:\\" + hyo, "C:\\" + hyo},
        {"C:\\" + hyo + "\\", "C:\\" + hyo},
        {"", ""},
    };
    for (const auto& [in, out] : cut) {
        std::string path = in;
        CutTrailingBackslash(path);
        EXPECT_EQ(path, out) << in;
    }
    std::string path = "C:\\" + hyo;
    AddTrailingBackslash(path);
    EXPECT_EQ(path, "C:\\" + hyo + "\\");
}

TEST(StringHelpersTest, ToFullWidthWidensEverySingleByteCharacter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A\xB6", "\x82\x60\x83\x4A"}, // Ａカ
        {"\xDC", "\x83\x8F"},          // ワ
        {"09 az", Sjis("０９　ａｚ")},
        {"!\"#$%&'()*+,-./", Sjis("！”＃＄％＆’（）＊＋，－．／")},
        {":;<=>?@[\\]^_`{|}~", Sjis("：；＜＝＞？＠［￥］＾＿‘｛｜｝￣")},
        // Half-width katakana and marks; voiced marks stay separate.
        {Sjis("｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿ"),
         Sjis("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソ")},
        {Sjis("ﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ"),
         Sjis("タチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜")},
        // Double-byte characters stay, a trail byte 0x5C included.
        {"a" + Sjis("表") + "b", Sjis("ａ表ｂ")},
        // No full-width form: 00 and the byte, ending the string there.
        {"a\tb", std::string("\x82\x81\x00\t\x82\x82", 6)},
        // A lead byte as the last byte ends the conversion.
        {"a\x95", "\x82\x81"},
        // The source ends at its NUL.
        {std::string("a\0b", 3), "\x82\x81"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(::testing::PrintToString(in));
        EXPECT_EQ(ToFullWidth(in), out);
    }
}

TEST(StringHelpersTest, ToFullWidthIntoABufferKeepsWholeCharacters) {
    // "abc" widens to 6 bytes; room for 6 leaves 5 bytes before the NUL.
    Bytes dest(6, '#');
    EXPECT_EQ(ToFullWidth(dest, "abc"), 4u);
    EXPECT_EQ(std::string(dest.begin(), dest.begin() + 5), Sjis("ａｂ") + '\0');
    EXPECT_EQ(dest[5], '#');
    // The source may be the destination itself.
    Bytes same = {'x', 'y', 0, 0, 0, 0, 0, 0, 0};
    std::string_view source(reinterpret_cast<const char*>(same.data()), 2);
    EXPECT_EQ(ToFullWidth(same, source), 4u);
    EXPECT_EQ(std::string(same.begin(), same.begin() + 5), Sjis("ｘｙ") + '\0');
}

} // namespace
} // namespace korva::test
