// Scenario files: records, errors that name their line, interpolation and
// the playback's precedence between keyframes and commands.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "k729panel/scenario.h"

namespace k729::panel {
namespace {

using Kind = core::StoredValue::Kind;

// Parses text under the file name s.csv, the name every expected message starts with. A parse
// error is reported as a test failure but does not stop the test: a default Scenario comes back,
// so the caller's own checks fail on it.
Scenario parsed(const std::string& text) {
    ErrorOr<Scenario> s = parseScenario(text, "s.csv");
    EXPECT_FALSE(s.isError()) << s.error().message;
    // release() is called only on a success; on an error the message was already shown by the
    // check above.
    return s.isError() ? Scenario{} : s.release();
}

// Reads a track's value at time t and expects it to be a number. With no value it returns NaN, so
// the caller's equality check fails as well.
double numberAt(const Track& track, double t) {
    std::optional<core::StoredValue> v = track.at(t);
    EXPECT_TRUE(v.has_value()) << "t " << t;
    // With no value, Text is compared with Number, so this check fails too and the empty optional
    // is never read.
    EXPECT_EQ(v ? v->kind : Kind::Text, Kind::Number);
    return v ? v->number : std::nan("");
}

// fps 20 and duration 3 give 3 × 20 + 1 = 61 frames, frame 0 included. The columns record takes
// blanks around "81". The first at line fills all three columns. The second fills only token 61,
// because its two empty fields set nothing. A quoted field keeps its comma, and doubled quotes
// inside it stand for one quote. int: takes a hex number.
TEST(ScenarioFile, ReadsEveryRecord) {
    const Scenario s = parsed("# flight\n"
                              "fps, 20\n"
                              "duration,3\n"
                              "discrete,575\n"
                              "circular,81\n"
                              "set,1.5,575,1\n"
                              "columns,61, 81 ,47\n"
                              "at,0,0,350,\"text:A, B \"\"C\"\"\"\n"
                              "at,2,100,,\n"
                              "set,0,24,int:0x1095\n"
                              "hold,1.01,5,6,3\n"
                              "click,1.01,7,8\n"
                              "click,0.5,1,2\n");
    EXPECT_EQ(s.fps, 20);
    EXPECT_EQ(s.duration, 3);
    EXPECT_EQ(s.frameCount(), 61u);
    ASSERT_NE(s.track(575), nullptr);
    EXPECT_TRUE(s.track(575)->discrete);
    EXPECT_TRUE(s.track(81)->circular);
    EXPECT_EQ(s.track(61)->keys.size(), 2u); // the empty field sets nothing
    EXPECT_EQ(s.track(81)->keys.size(), 1u);
    EXPECT_EQ(s.track(47)->keys.at(0).value.text, "A, B \"C\"");
    EXPECT_EQ(s.track(24)->keys.at(0).value.kind, Kind::Integer);
    EXPECT_EQ(s.track(24)->keys.at(0).value.integer, 0x1095);
    EXPECT_EQ(s.track(61)->keys.at(1).line, 9);

    // In time order; between two frames an action falls in the later one;
    // actions of one frame keep the file's order.
    ASSERT_EQ(s.actions.size(), 3u);
    // Actions are ordered by time, so the click at 0.5 s comes first although it is written last.
    // Its frame is 0.5 × 20 = 10.
    EXPECT_EQ(s.actions[0].x, 1);
    EXPECT_EQ(s.actions[0].frame, 10u);
    // 1.01 s × 20 = 20.2, which falls between frames 20 and 21, so the action goes to frame 21.
    // The hold is written before the click at the same time, so it stays first.
    EXPECT_EQ(s.actions[1].repeats, 3u);
    EXPECT_EQ(s.actions[1].frame, 21u);
    // A click carries no repeats, unlike a hold.
    EXPECT_EQ(s.actions[2].repeats, 0u);
    EXPECT_EQ(s.actions[2].frame, 21u);
}

// Blanks and tabs around a field are no part of it, a quoted one's included;
// inside quotes they are.
TEST(ScenarioFile, BlanksAroundFieldsAreNoPartOfThem) {
    // Tabs and blanks are dropped around the names and the numbers. The quoted text keeps the
    // blanks inside its quotes, so " a b " remains after the text: prefix is removed.
    const Scenario s = parsed("\t fps \t, \t10\t\n"
                              "set , 1 ,\t61\t, \t\"text: a b \" \t\n"
                              "columns,\t74 \t\n"
                              "at, 0 ,\t\"5\"\t\n");
    EXPECT_EQ(s.fps, 10);
    ASSERT_NE(s.track(61), nullptr);
    EXPECT_EQ(s.track(61)->keys.at(0).value.text, " a b ");
    ASSERT_NE(s.track(74), nullptr);
    // A quoted "5" still reads as the number 5, not as a text.
    EXPECT_EQ(s.track(74)->keys.at(0).value.number, 5);
}

// A token by its name is the token by its number, in every record that names
// tokens.
TEST(ScenarioFile, TakesVariablesByName) {
    // Names and numbers name the same tokens. generator-2 is 575, heading is 81, airspeed is 61
    // and nav-ident is 47, as the assertions below check.
    const Scenario s = parsed("discrete,generator-2\n"
                              "circular,heading\n"
                              "set,1,generator-2,1\n"
                              "columns,airspeed,heading,nav-ident\n"
                              "at,0,120,350,text:KV\n");
    ASSERT_NE(s.track(575), nullptr);
    EXPECT_TRUE(s.track(575)->discrete);
    EXPECT_EQ(s.track(575)->keys.at(0).value.number, 1);
    ASSERT_NE(s.track(81), nullptr);
    EXPECT_TRUE(s.track(81)->circular);
    EXPECT_EQ(s.track(61)->keys.at(0).value.number, 120);
    EXPECT_EQ(s.track(47)->keys.at(0).value.text, "KV");
    // Four tracks: 575, 81, 61 and 47. A token reached by its name adds no track beside the one
    // for its number.
    EXPECT_EQ(s.tracks.size(), 4u);
}

TEST(ScenarioFile, TheLastLineNeedsNoLineEnd) {
    // With fps 10 and a last keyframe at 2 s, the frames are 0 to 20, so there are 21.
    EXPECT_EQ(parsed("fps,10\nset,2,61,1").frameCount(), 21u);
    // The y field at the very end of the text is read without a line end after it.
    EXPECT_EQ(parsed("fps,10\nclick,2,3,4").actions.at(0).y, 4);
}

TEST(ScenarioFile, DurationDefaultsToTheLatestTime) {
    // Rounded up to the frame that carries the last action.
    EXPECT_EQ(parsed("click,2.05,0,0\n").frameCount(), 22u);
    EXPECT_EQ(parsed("set,4,61,1\n").frameCount(), 41u);
    EXPECT_EQ(parsed("fps,4\nset,1,61,1\n").frameCount(), 5u);
    EXPECT_EQ(parsed("# nothing\n").frameCount(), 1u);
}

TEST(ScenarioFile, FramesLandOnTheirTimes) {
    // 0.1 * 3 is not 0.3 in binary; the frame at 0.3 s must still be frame 3.
    const Scenario s = parsed("set,0.3,61,1\nclick,0.3,0,0\nduration,1\n");
    EXPECT_EQ(s.actions.at(0).frame, 3u);
    // Frame 2 lies before the keyframe at 0.3 s, so the track has no value there yet. At frame 3
    // it does.
    EXPECT_FALSE(s.track(61)->at(s.timeOf(2)).has_value());
    EXPECT_TRUE(s.track(61)->at(s.timeOf(3)).has_value());
    EXPECT_EQ(s.frameCount(), 11u);
}

// One bad input and the exact error message it must give, either "s.csv:LINE: ..." or, for
// whole-file problems, "s.csv: ...".
struct BadScenario {
    std::string text;
    std::string error;
};
// Google Test prints a parameter through this hook. Only the first 80 bytes are shown, because
// some inputs run to hundreds of thousands of bytes.
void PrintTo(const BadScenario& b, std::ostream* os) {
    *os << '"' << b.text.substr(0, 80) << (b.text.size() > 80 ? "...\"" : "\"");
}

// `line` n times (with its number where it holds %d).
std::string repeated(const char* line, int n) {
    std::string text;
    // Each formatted line must fit 128 bytes, or snprintf cuts it short. Lines without %d ignore
    // the extra argument.
    char buffer[128];
    for (int i = 0; i < n; ++i) {
        // Numbers start at 1, so "set,0,1%03d,1" names tokens 1001, 1002 and so on.
        std::snprintf(buffer, sizeof buffer, line, i + 1);
        text += buffer;
    }
    return text;
}

class ScenarioFileErrors : public ::testing::TestWithParam<BadScenario> {};

// Each case must fail, and its message must match the expected text exactly, file name and line
// included.
TEST_P(ScenarioFileErrors, NameTheFileAndLine) {
    ErrorOr<Scenario> s = parseScenario(GetParam().text, "s.csv");
    ASSERT_TRUE(s.isError());
    EXPECT_EQ(s.error().message, GetParam().error);
}

// Worked limits: fps 240 for 3600 s gives 240 × 3600 + 1 = 864001 frames. 101 holds of 10000
// repeats give 1010000 area calls, while 100 holds would reach exactly 1000000 and still pass. 240
// × 416 + 1 = 99841 frames times 501 tokens is 50020341 values. A value of 100001 digits is shown
// as its first 60 characters followed by "...".
INSTANTIATE_TEST_SUITE_P(
    Lines, ScenarioFileErrors,
    ::testing::Values(
        BadScenario{"\nfly,1\n",
                    "s.csv:2: unknown record \"fly\" (expected fps, duration, discrete, circular, "
                    "set, columns, at, click or hold)"},
        BadScenario{"fps,0\n", "s.csv:1: fps 0 is not above 0 and at most 240"},
        BadScenario{"fps,241\n", "s.csv:1: fps 241 is not above 0 and at most 240"},
        BadScenario{"fps,nan\n", "s.csv:1: fps \"nan\" is not a number"},
        BadScenario{"fps,10\nfps,10\n", "s.csv:2: a second fps line (the first is line 1)"},
        BadScenario{"fps\n", "s.csv:1: expected \"fps,FRAMES-PER-SECOND\""},
        BadScenario{"fps,10,20\n", "s.csv:1: expected \"fps,FRAMES-PER-SECOND\""},
        BadScenario{"duration,1\nduration,1\n",
                    "s.csv:2: a second duration line (the first is line 1)"},
        BadScenario{"set,3600.5,61,1\n", "s.csv:1: time 3600.5 is outside 0 to 3600 seconds"},
        BadScenario{"set,int:1,61,1\n", "s.csv:1: time \"int:1\" is not a number"},
        BadScenario{"set,text:1,61,1\n", "s.csv:1: time \"text:1\" is not a number"},
        BadScenario{"discrete\n", "s.csv:1: expected \"discrete,TOKEN,...\""},
        BadScenario{"circular,81,heading-bug\n",
                    "s.csv:1: token \"heading-bug\" is not a token number or a variable's name"},
        BadScenario{"columns\n", "s.csv:1: expected \"columns,TOKEN,...\""},
        BadScenario{"columns,61\nat,soon,1\n", "s.csv:2: time \"soon\" is not a number"},
        BadScenario{"columns,61\nat,0,fast\n",
                    "s.csv:2: value \"fast\" for token 61: not a value (a number, nan, inf, "
                    "-inf, int:N or text:STRING)"},
        BadScenario{"click,now,1,2\n", "s.csv:1: time \"now\" is not a number"},
        BadScenario{"click,1,2,y\n", "s.csv:1: Y \"y\" is not a whole number"},
        BadScenario{"hold,1,2,3,many\n", "s.csv:1: N \"many\" is not a count from 1 to 10000"},
        BadScenario{"hold,1,2,3,10001\n", "s.csv:1: N \"10001\" is not a count from 1 to 10000"},
        BadScenario{"duration,-1\n", "s.csv:1: duration: time -1 is outside 0 to 3600 seconds"},
        BadScenario{"duration\n", "s.csv:1: expected \"duration,SECONDS\""},
        BadScenario{"set,1,61\n", "s.csv:1: expected \"set,TIME,TOKEN,VALUE\""},
        BadScenario{"set,x,61,1\n", "s.csv:1: time \"x\" is not a number"},
        BadScenario{"set,inf,61,1\n", "s.csv:1: time \"inf\" is not a number"},
        BadScenario{"set,1,0,1\n", "s.csv:1: token 0 names no variable"},
        BadScenario{"set,1,-5,1\n",
                    "s.csv:1: token \"-5\" is not a token number or a variable's name"},
        BadScenario{"columns,airspeed,Pitch\n",
                    "s.csv:1: token \"Pitch\" is not a token number or a variable's name"},
        BadScenario{"columns,airspeed,61\n", "s.csv:1: token 61 is named twice"},
        BadScenario{"set,1,61,fast\n",
                    "s.csv:1: value \"fast\" for token 61: not a value (a number, nan, inf, -inf, "
                    "int:N or text:STRING)"},
        BadScenario{"set,1,61,1\nset,1.0,61,2\n",
                    "s.csv:2: token 61 has a keyframe at 1 s already (line 1)"},
        // Apart in the file, and the first such line in the file is the one named.
        BadScenario{"set,2,74,1\nset,1,74,1\nset,2.0,74,3\nset,0,61,1\nset,0,61,2\n",
                    "s.csv:3: token 74 has a keyframe at 2 s already (line 1)"},
        BadScenario{"at,0,1\n", "s.csv:1: an \"at\" record before any \"columns\" record"},
        BadScenario{"columns,61,74\nat,0,1\n",
                    "s.csv:2: expected a time and 2 values (the columns of line 1), not 2 fields"},
        BadScenario{"columns,61,61\n", "s.csv:1: token 61 is named twice"},
        BadScenario{"discrete,575\ncircular,81,575\n",
                    "s.csv:2: token 575 cannot be both discrete and circular (see line 1)"},
        BadScenario{"circular,81\nset,0,81,int:5\n",
                    "s.csv:2: token 81 is circular and takes numbers only"},
        BadScenario{"set,0,47,text:KV\nset,1,47,5\n",
                    "s.csv:2: token 47 carries the address of a text and takes texts only"},
        BadScenario{"click,1,2\n", "s.csv:1: expected \"click,TIME,X,Y\""},
        BadScenario{"click,1,2.5,3\n", "s.csv:1: X \"2.5\" is not a whole number"},
        BadScenario{"hold,1,2,3,0\n", "s.csv:1: N \"0\" is not a count from 1 to 10000"},
        BadScenario{"duration,1\nclick,1.05,0,0\n",
                    "s.csv:2: the mouse action lies after the last frame (duration 1 s)"},
        BadScenario{"set,0,47,\"text:open\n", "s.csv:1: a quoted field is not closed"},
        BadScenario{"set,0,47,\"text:a\"b\n", "s.csv:1: text after a quoted field"},
        BadScenario{"fps,240\nduration,3600\n", "s.csv: 864001 frames is more than 100000"},
        BadScenario{"set,0,575,text:on\n",
                    "s.csv:1: token 575 is a number the command model changes; it takes no "
                    "text"},
        // Bytes that would upset a terminal are shown escaped, a long field cut short.
        BadScenario{"\x1B[2J,1\n", "s.csv:1: unknown record \"\\x1B[2J\" (expected fps, duration, "
                                   "discrete, circular, set, columns, at, click or hold)"},
        BadScenario{"set,0,61,\xFF\xFE\x01\n",
                    "s.csv:1: value \"\\xFF\\xFE\\x01\" for token 61: not a value (a number, nan, "
                    "inf, -inf, int:N or text:STRING)"},
        BadScenario{"set,0,61,1" + std::string(100000, '0') + "x\n",
                    "s.csv:1: value \"1" + std::string(59, '0') +
                        "...\" for token 61: not a value (a number, nan, inf, -inf, int:N or "
                        "text:STRING)"},
        BadScenario{"\xFF\xFE"
                    "f",
                    "s.csv: the file looks like UTF-16 text; save it as UTF-8 (or ASCII)"},
        BadScenario{std::string("f\0p\0s\0,\0"
                                "1\0",
                                10),
                    "s.csv: the file looks like UTF-16 text; save it as UTF-8 (or ASCII)"},
        // A comment after a record, and characters that look like blanks.
        BadScenario{"fps,10 # ten a second\n",
                    "s.csv:1: fps \"10 # ten a second\" is not a number; comments take whole "
                    "lines (a line starting with #)"},
        BadScenario{"fps,10\t# ten a second\n",
                    "s.csv:1: fps \"10\\x09# ten a second\" is not a number; comments take whole "
                    "lines (a line starting with #)"},
        BadScenario{"set,0,61,1,#airspeed\n",
                    "s.csv:1: expected \"set,TIME,TOKEN,VALUE\"; comments take whole lines (a "
                    "line starting with #)"},
        BadScenario{"set,0,61,\xC2\xA0"
                    "140\n",
                    "s.csv:1: value \"\\xC2\\xA0"
                    "140\" for token 61: not a value (a number, "
                    "nan, inf, -inf, int:N or text:STRING); \\xC2\\xA0 is a no-break space, not "
                    "a blank"},
        BadScenario{"columns,61,74," + repeated("%d,", 200000) + "61\n",
                    "s.csv:1: token 61 is named twice"},
        // What a run may do in all: a figure past each limit is refused up front.
        BadScenario{repeated("click,0,1,1\n", 10001), "s.csv:10001: more than 10000 mouse actions"},
        BadScenario{repeated("hold,0,1,1,10000\n", 101),
                    "s.csv:101: the mouse actions up to here make 1010000 area calls, more "
                    "than 1000000"},
        BadScenario{"fps,240\nduration,416\n" + repeated("set,0,1%03d,1\n", 501),
                    "s.csv: 99841 frames of 501 tokens are 50020341 values to set, more than "
                    "50000000"},
        // A byte order mark elsewhere than at the start is no part of a record.
        BadScenario{"fps,10\n\xEF\xBB\xBF"
                    "fps,10\n",
                    "s.csv:2: unknown record \"\\xEF\\xBB\\xBFfps\" (expected fps, duration, "
                    "discrete, circular, set, columns, at, click "
                    "or hold); \\xEF\\xBB\\xBF is a byte order mark, which does not show"}));

// The same five lines are tried with LF, CRLF and CR line ends, each with and without a leading
// UTF-8 byte order mark. Every variant must give the same scenario and the same line numbers.
TEST(ScenarioFile, EveryLineEndAndAByteOrderMark) {
    const std::string lines[] = {"# flight", "fps,20", "set,0,61,1", "set,1,61,3", "click,0.5,1,2"};
    for (const char* end : {"\n", "\r\n", "\r"})
        for (const char* start : {"", "\xEF\xBB\xBF"}) {
            std::string text = start;
            for (const std::string& line : lines)
                text += line + end;
            const Scenario s = parsed(text);
            EXPECT_EQ(s.fps, 20) << "end " << (end[0] == '\r' ? "CR" : "LF") << " " << start;
            ASSERT_NE(s.track(61), nullptr);
            EXPECT_EQ(s.track(61)->keys.size(), 2u);
            EXPECT_EQ(s.frameCount(), 21u);
            ASSERT_EQ(s.actions.size(), 1u);
            // The click is the fifth line whichever line end is used, and a byte order mark at the
            // start adds no line.
            EXPECT_EQ(s.actions[0].line, 5);
        }
    // A CR at a line's end followed by a blank line: the lines keep their numbers.
    ErrorOr<Scenario> s = parseScenario("fps,10\r\rset,0,61\r", "s.csv");
    ASSERT_TRUE(s.isError());
    EXPECT_EQ(s.error().message, "s.csv:3: expected \"set,TIME,TOKEN,VALUE\"");
}

// Many keyframes for one token: sorted once, not compared pairwise (the
// pairwise check took minutes at a few hundred thousand). The bound is far
// above what the sorting needs even on a loaded machine or under the sanitizers.
TEST(ScenarioFile, ManyKeyframesOfOneTokenAreReadQuickly) {
    // Times go up to 249999 × 0.0144 = 3599.9856 s, inside the 3600 s limit.
    constexpr int kKeyframes = 250000;
    std::string text;
    // Reserves about 24 bytes for each line, so the text is not copied again and again as it
    // grows.
    text.reserve(kKeyframes * 24);
    char line[64];
    for (int i = 0; i < kKeyframes; ++i) {
        // %.4f writes the time of i = 1 as exactly "0.0144". That is the time the duplicate below
        // repeats, on the file's second line.
        std::snprintf(line, sizeof line, "set,%.4f,61,%d\n", i * 0.0144, i % 1000);
        text += line;
    }
    const auto start = std::chrono::steady_clock::now();
    const Scenario s = parsed(text);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(s.track(61), nullptr);
    EXPECT_EQ(s.track(61)->keys.size(), std::size_t{kKeyframes});
    // The 30 s limit is far above what one sort needs.
    EXPECT_LT(took, 30.0);

    // The duplicate is still found, and named by the later line.
    ErrorOr<Scenario> twice = parseScenario(text + "set,0.0144,61,5\n", "s.csv");
    ASSERT_TRUE(twice.isError());
    EXPECT_EQ(twice.error().message, "s.csv:" + std::to_string(kKeyframes + 1) +
                                         ": token 61 has a keyframe at 0.0144 s "
                                         "already (line 2)");
}

Track track(std::vector<std::pair<double, double>> keys, bool discrete = false,
            bool circular = false) {
    Track t;
    t.token = 1;
    t.discrete = discrete;
    t.circular = circular;
    for (auto [time, value] : keys)
        t.keys.push_back({time, core::StoredValue::ofNumber(value), 0});
    return t;
}

TEST(Interpolation, LinearBetweenKeyframesHeldAfterTheLast) {
    const Track t = track({{1, 10}, {3, 30}, {4, -10}});
    EXPECT_FALSE(t.at(0.999).has_value()); // the scenario has not begun for it
    EXPECT_EQ(numberAt(t, 1), 10);
    EXPECT_DOUBLE_EQ(numberAt(t, 2), 20);
    EXPECT_DOUBLE_EQ(numberAt(t, 2.5), 25);
    // Exact equality here: a time that equals a keyframe gives that keyframe's own value.
    EXPECT_EQ(numberAt(t, 3), 30); // exactly the keyframe, not 29.999...
    EXPECT_DOUBLE_EQ(numberAt(t, 3.5), 10);
    EXPECT_EQ(numberAt(t, 4), -10);
    EXPECT_EQ(numberAt(t, 100), -10);
}

// A discrete track keeps a value until the next keyframe's exact time and then jumps, with no
// blend in between.
TEST(Interpolation, DiscreteTracksStep) {
    const Track t = track({{0, 0}, {2, 1}, {3, 0}}, true);
    EXPECT_EQ(numberAt(t, 1.99), 0);
    EXPECT_EQ(numberAt(t, 2), 1);
    EXPECT_EQ(numberAt(t, 2.99), 1);
    EXPECT_EQ(numberAt(t, 3), 0);
}

TEST(Interpolation, CircularTracksGoTheShortWayRound) {
    struct Case {
        double from, to, t, expected;
    };
    // 350 to 10 takes the short way of +20 degrees: at 0.5, 350 + 10 wraps to 0. 270 to 40 goes
    // +130 rather than -230: at 0.5, 270 + 65 = 335. 90 to 450 is no turn at all. -30 to 30 at
    // 0.25 gives -15, which wraps to 345.
    for (const Case& c : {Case{350, 10, 0.5, 0}, Case{350, 10, 0.75, 5}, Case{10, 350, 0.75, 355},
                          Case{270, 40, 0.5, 335}, Case{0, 180, 0.5, 90}, Case{90, 450, 0.5, 90},
                          Case{-30, 30, 0.25, 345}}) {
        const Track t = track({{0, c.from}, {1, c.to}}, false, true);
        EXPECT_NEAR(numberAt(t, c.t), c.expected, 1e-9)
            << c.from << " to " << c.to << " at " << c.t;
    }
    // Keyframe values come back inside [0, 360) too.
    EXPECT_EQ(numberAt(track({{0, 360}}, false, true), 0), 0);
    // A single keyframe at -90 is still brought into range: -90 + 360 = 270.
    EXPECT_EQ(numberAt(track({{0, -90}}, false, true), 0), 270);
}

// Integers, NaN and any number beside a text are not blended. Each holds until the next keyframe.
TEST(Interpolation, IntegersTextsAndNonFiniteValuesHold) {
    Track t;
    t.token = 1;
    t.keys = {{0, core::StoredValue::ofInteger(10), 0},
              {1, core::StoredValue::ofInteger(20), 0},
              {2, core::StoredValue::ofNumber(std::numeric_limits<double>::quiet_NaN()), 0},
              {3, core::StoredValue::ofNumber(5), 0},
              {4, core::StoredValue::ofText("A"), 0}};
    // Between the integers 10 and 20 the value stays 10 and keeps its Integer kind; it does not
    // become 15.
    EXPECT_EQ(t.at(0.5)->integer, 10);
    EXPECT_EQ(t.at(0.5)->kind, Kind::Integer);
    EXPECT_EQ(t.at(1.5)->integer, 20);
    // The NaN keyframe at 2 s holds until the number at 3 s.
    EXPECT_TRUE(std::isnan(t.at(2.5)->number));
    EXPECT_EQ(numberAt(t, 3.5), 5); // a number next to a text holds too
    EXPECT_EQ(t.at(4)->text, "A");
}

// The precedence between a scenario's keyframes and the command model.
TEST(Playback, ACommandHoldsUntilTheTokensNextKeyframe) {
    // Token 575 steps between 0 at 0 s and 0 at 5 s. Token 61 rises linearly from 0 to 100 over 10
    // s, so it reads 10 × t.
    const Scenario s = parsed("set,0,575,0\nset,5,575,0\nset,0,61,0\nset,10,61,100\n"
                              "discrete,575\n");
    core::VariableStore store;
    Playback playback(s);
    playback.apply(0, store);
    EXPECT_EQ(store.number(575), 0);

    // At 1 s a click turns the generator on: the scenario leaves it so...
    store.set(575, core::StoredValue::ofNumber(1));
    playback.commanded(575, 1);
    for (double t : {1.0, 2.0, 4.9}) {
        playback.apply(t, store);
        EXPECT_EQ(store.number(575), 1) << t;
        // Only the commanded token is held. Token 61 goes on with its keyframes: 4.9 s gives 49.
        EXPECT_DOUBLE_EQ(store.number(61), t * 10) << "other tokens go on, at " << t;
    }
    // ... until its next keyframe, from which the scenario rules again.
    playback.apply(5, store);
    // The keyframe at 5 s comes after the command, so the scenario writes 0 again and drops the
    // hold.
    EXPECT_EQ(store.number(575), 0);
    EXPECT_FALSE(playback.heldByCommand(575));
}

TEST(Playback, AKeyframeAtTheCommandsOwnFrameDoesNotEndIt) {
    const Scenario s = parsed("set,0,854,10\nset,2,854,20\n");
    core::VariableStore store;
    Playback playback(s);
    // Frame 2 applies the keyframe of 20 before any command.
    playback.apply(2, store);
    EXPECT_EQ(store.number(854), 20);
    // The command came after the keyframe of this frame was applied.
    store.set(854, core::StoredValue::ofNumber(21));
    // The command is dated 2 s, the same time as the keyframe just applied.
    playback.commanded(854, 2);
    // Applying frame 2 again does not bring back the keyframe of 20. Only a keyframe later than
    // the command ends it.
    playback.apply(2, store);
    playback.apply(30, store);
    EXPECT_EQ(store.number(854), 21); // no keyframe after it: the command stands
}

TEST(Playback, TokensBeforeTheirFirstKeyframeAreLeftAlone) {
    const Scenario s = parsed("set,3,364,1\n");
    core::VariableStore store;
    // The value 7 is set before the playback starts, as another source would set it.
    store.set(364, core::StoredValue::ofNumber(7));
    Playback playback(s);
    // Before its first keyframe at 3 s the track has no value, so the store keeps 7.
    playback.apply(2.9, store);
    EXPECT_EQ(store.number(364), 7);
    playback.apply(3, store);
    // From 3 s the track has a value and writes 1 over the earlier 7.
    EXPECT_EQ(store.number(364), 1);
}

} // namespace
} // namespace k729::panel
