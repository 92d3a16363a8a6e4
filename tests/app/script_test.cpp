// Input scripts: every action with its frame and arguments, what is skipped, the order the
// actions run in, and bad lines named by file and line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/script.hpp"
#include "support/test_engine.hpp"

using zentrik::app::parseScript;
using zentrik::app::Script;
using zentrik::app::ScriptAction;
using K = ScriptAction::Kind;

namespace {

const char* kindName(K k) {
    switch (k) {
    case K::Tap: return "tap";
    case K::Back: return "back";
    case K::Fire: return "fire";
    case K::Press: return "press";
    case K::Click: return "click";
    case K::Shot: return "shot";
    case K::Quit: return "quit";
    }
    return "?";
}

struct ActionCase {
    const char* line;
    std::uint64_t frame;
    K kind;
    const char* text;
    float x, y;
};

const ActionCase kActions[] = {
    {"0 tap", 0, K::Tap, "", 0, 0},
    {"12 back", 12, K::Back, "", 0, 0},
    {"7 fire", 7, K::Fire, "", 0, 0},
    {"3 quit", 3, K::Quit, "", 0, 0},
    {"40 press PlayButton", 40, K::Press, "PlayButton", 0, 0},
    {"2 press Canvas/Menu/Play", 2, K::Press, "Canvas/Menu/Play", 0, 0},
    {"5 click 540 960", 5, K::Click, "", 540, 960},
    {"6 click 12.5 -3.25", 6, K::Click, "", 12.5f, -3.25f},
    {"8 click 1e3 0", 8, K::Click, "", 1000, 0},
    {"9 shot out/menu.png", 9, K::Shot, "out/menu.png", 0, 0},
    {"  10\t\tpress   Quit  ", 10, K::Press, "Quit", 0, 0},
    {"11 tap\r", 11, K::Tap, "", 0, 0},
    {"00013 fire", 13, K::Fire, "", 0, 0},
    {"18446744073709551615 quit", 18446744073709551615ull, K::Quit, "", 0, 0},
};

TEST(Script, EveryActionIsReadWithItsFrameAndArguments) {
    for (const ActionCase& c : kActions) {
        SCOPED_TRACE(c.line);
        const Script s = parseScript(c.line, "case.txt");
        ASSERT_EQ(s.error, "");
        ASSERT_EQ(s.actions.size(), 1u);
        const ScriptAction& a = s.actions[0];
        EXPECT_EQ(a.frame, c.frame);
        EXPECT_STREQ(kindName(a.kind), kindName(c.kind));
        EXPECT_EQ(a.text, c.text);
        if (c.kind == K::Click) {
            EXPECT_FLOAT_EQ(a.point.x, c.x);
            EXPECT_FLOAT_EQ(a.point.y, c.y);
        }
        EXPECT_EQ(a.line, 1);
    }
}

TEST(Script, CommentsBlankLinesAndWindowsLineEndsAreSkipped) {
    const std::string text = "# menu walk-through\r\n"
                             "\r\n"
                             "   # indented comment\r\n"
                             "\t \r\n"
                             "1 press Play\r\n"
                             "#2 quit\r\n"
                             "\r\n"
                             "4 shot menu.png\r\n"
                             "5 click 10 20\r\n"
                             "\n";
    const Script s = parseScript(text, "walk.txt");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.actions.size(), 3u);
    EXPECT_EQ(s.actions[0].kind, K::Press);
    EXPECT_EQ(s.actions[0].text, "Play"); // no '\r' left on the name
    EXPECT_EQ(s.actions[0].line, 5);
    EXPECT_EQ(s.actions[1].kind, K::Shot);
    EXPECT_EQ(s.actions[1].text, "menu.png");
    EXPECT_EQ(s.actions[1].line, 8);
    EXPECT_EQ(s.actions[2].kind, K::Click);
    EXPECT_FLOAT_EQ(s.actions[2].point.y, 20);
    EXPECT_EQ(s.actions[2].line, 9);
}

TEST(Script, NothingButCommentsIsAnEmptyScript) {
    for (const char* text : {"", "\n", "# only a comment", "# a\n\n#b\r\n", "   \n\t\n"}) {
        SCOPED_TRACE(text);
        const Script s = parseScript(text, "empty.txt");
        EXPECT_EQ(s.error, "");
        EXPECT_TRUE(s.actions.empty());
    }
}

TEST(Script, LastLineWithoutNewlineCounts) {
    const Script s = parseScript("1 tap\n2 quit", "s.txt");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.actions.size(), 2u);
    EXPECT_EQ(s.actions[1].kind, K::Quit);
    EXPECT_EQ(s.actions[1].line, 2);
}

TEST(Script, ActionsRunInFrameOrderThenLineOrder) {
    const Script s = parseScript("5 tap\n2 back\n5 fire\n2 quit\n0 shot a.png\n", "order.txt");
    ASSERT_EQ(s.error, "");
    struct Want {
        std::uint64_t frame;
        K kind;
        int line;
    };
    const Want want[] = {{0, K::Shot, 5}, {2, K::Back, 2}, {2, K::Quit, 4}, {5, K::Tap, 1}, {5, K::Fire, 3}};
    ASSERT_EQ(s.actions.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.actions[i].frame, want[i].frame);
        EXPECT_STREQ(kindName(s.actions[i].kind), kindName(want[i].kind));
        EXPECT_EQ(s.actions[i].line, want[i].line);
    }
}

TEST(Script, LongScriptKeepsLineOrderWithinEachFrame) {
    // Long enough that an unstable sort would reorder actions of one frame.
    std::string text;
    const int lines = 300;
    for (int i = 0; i < lines; ++i) text += std::to_string((i * 7) % 5) + " press Button" + std::to_string(i) + "\n";
    const Script s = parseScript(text, "long.txt");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.actions.size(), static_cast<std::size_t>(lines));
    for (std::size_t i = 1; i < s.actions.size(); ++i) {
        const ScriptAction& a = s.actions[i - 1];
        const ScriptAction& b = s.actions[i];
        ASSERT_TRUE(a.frame < b.frame || (a.frame == b.frame && a.line < b.line))
            << "action " << i << ": frame " << b.frame << " line " << b.line << " after frame " << a.frame << " line "
            << a.line;
        EXPECT_EQ(b.text, "Button" + std::to_string(b.line - 1));
    }
}

struct BadCase {
    const char* text;
    int line;
    const char* mentions;
};

const BadCase kBad[] = {
    {"tap", 1, "frame number"},
    {"0 tap\nx tap\n", 2, "\"x\""},
    {"0 tap\n\n# note\n-1 tap\n", 4, "\"-1\""},
    {"12abc tap", 1, "\"12abc\""},
    {"1.5 tap", 1, "\"1.5\""},
    {"3", 1, "no action"},
    {"0 tap\r\n   7   \r\n", 2, "no action"},
    {"1 jump", 1, "\"jump\""},
    {"1 TAP", 1, "\"TAP\""},
    {"1 tap now", 1, "\"tap\""},
    {"1 back 2", 1, "\"back\""},
    {"1 fire x", 1, "\"fire\""},
    {"1 quit now", 1, "\"quit\""},
    {"1 press", 1, "\"press\""},
    {"1 press Play Now", 1, "\"press\""},
    {"1 click 10", 1, "\"click\""},
    {"1 click 1 2 3", 1, "\"click\""},
    {"1 click a 5", 1, "numbers"},
    {"1 click 5 b", 1, "numbers"},
    {"1 click 10x 5", 1, "numbers"},
    {"1 click 5 1e", 1, "numbers"},
    {"1 shot", 1, "\"shot\""},
    {"1 shot a.png b.png", 1, "\"shot\""},
    {"0 tap\r\n1 tap\r\n\r\nzz\r\n", 4, "\"zz\""},
    // The first bad line is the one named.
    {"0 tap\n1 hop\n2 skip\n", 2, "\"hop\""},
};

TEST(Script, BadLinesAreNamedByLabelAndLine) {
    for (const BadCase& c : kBad) {
        SCOPED_TRACE(c.text);
        const Script s = parseScript(c.text, "levels/walk.txt");
        const std::string prefix = "levels/walk.txt:" + std::to_string(c.line) + ": ";
        ASSERT_EQ(s.error.rfind(prefix, 0), 0u) << s.error;
        EXPECT_GT(s.error.size(), prefix.size()) << "no reason given";
        EXPECT_NE(s.error.find(c.mentions), std::string::npos) << s.error;
        EXPECT_TRUE(s.actions.empty()) << "a bad script runs nothing";
    }
}

TEST(Script, LoadReadsTheFileAndLabelsErrorsWithItsPath) {
    const auto dir = testing_support::makeTempDir("script");
    const auto good = dir / "good.txt";
    const auto bad = dir / "bad.txt";
    testing_support::writeFile(good, "# demo\n2 tap\n1 shot first.png\n");
    testing_support::writeFile(bad, "0 tap\n0 tap\n9 explode\n");

    const Script g = zentrik::app::loadScript(good);
    EXPECT_EQ(g.error, "");
    ASSERT_EQ(g.actions.size(), 2u);
    EXPECT_EQ(g.actions[0].kind, K::Shot);
    EXPECT_EQ(g.actions[0].line, 3);

    const Script b = zentrik::app::loadScript(bad);
    EXPECT_EQ(b.error.rfind(bad.string() + ":3: ", 0), 0u) << b.error;
    EXPECT_TRUE(b.actions.empty());

    const Script missing = zentrik::app::loadScript(dir / "missing.txt");
    EXPECT_NE(missing.error.find((dir / "missing.txt").string()), std::string::npos) << missing.error;
    EXPECT_TRUE(missing.actions.empty());

    std::filesystem::remove_all(dir);
}

} // namespace
