// The navigation data strip through the host: the wind computation and its
// five named variables, the frequency decoding, the DME rules, the readouts'
// texts and the two course areas. The expectations are worked out by hand
// (or with a calculator), never with the module's own code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "k729/aircraft.h"
#include "k729core/session.h"
#include "test_support.h"

namespace k729::core {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Elements in walk order.
enum Row : std::size_t {
    Background,
    GroundSpeed,
    Tas,
    WindDirection,
    WindSpeed,
    IlsLabel,
    VorLabel,
    HostText,
    Course,
    Dme2Label,
    Dme2Dashes,
    Dme2Distance,
    Dme1Dashes,
    Dme1Label,
    Dme1Distance,
    kRows
};

const std::vector<std::string> kNames = {"angle", "coseno", "radianti", "tas", "windfact"};

// A label's number, right-aligned 200 characters wide behind it.
std::string label(const std::string& text, const std::string& number) {
    return text + std::string(200 - number.size(), ' ') + number;
}

class NdDataTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void open(SessionOptions options = {}) {
        session.reset();
        ErrorOr<std::unique_ptr<GaugeSession>> opened =
            GaugeSession::open(host, test::gaugePath("QT_K729_ND_Data"), options);
        ASSERT_FALSE(opened.isError()) << opened.error().message;
        session = opened.release();
    }
    void set(VarToken token, double value) {
        host.variables().set(token, StoredValue::ofNumber(value));
    }
    void setInteger(VarToken token, std::int32_t value) {
        host.variables().set(token, StoredValue::ofInteger(value));
    }
    void wind(double a, double b, double c, double d) {
        set(kWindDirection, a);
        set(kHeading, b);
        set(kWindSpeed, c);
        set(kGroundSpeed, d);
    }
    const ElementState& element(Row row) const { return session->elements().at(row); }
    std::string text(Row row) const {
        const auto* result = std::get_if<core::TextResult>(&element(row).result);
        return result ? result->text : "(no text)";
    }
    bool hidden(Row row) const { return (element(row).element->drawFlags & 0x40000000u) != 0; }
    // The five named variables, in registration order.
    std::vector<std::uint32_t> published() const {
        std::vector<std::uint32_t> values;
        for (const std::string& name : kNames) {
            const NamedVariable* variable = host.findNamedVariable(name);
            values.push_back(variable ? variable->read() : 0xDEADu);
        }
        return values;
    }

    Host host;
    std::unique_ptr<GaugeSession> session;
};

TEST_F(NdDataTest, RecordsAsTheHostWalksThem) {
    session->frame();
    EXPECT_EQ(session->gaugeName(), "QT_K729_ND_Data");
    EXPECT_EQ(session->header().size, 100u);
    ASSERT_EQ(session->elements().size(), std::size_t{kRows});
    const Element& root = *element(Background).element;
    EXPECT_EQ(root.kind, ElementKind::StaticImage);
    EXPECT_EQ(root.bitmapId, 256);
    EXPECT_EQ(root.drawFlags, 0x83u);

    struct Expected {
        Row row;
        Point position;
        Extent box;
        VarToken source;
    };
    const Expected rows[] = {
        {GroundSpeed, {0, 0}, {185, 14}, 832},    {Tas, {45, 0}, {140, 14}, 0},
        {WindDirection, {0, 10}, {185, 12}, 344}, {WindSpeed, {30, 10}, {155, 12}, 343},
        {IlsLabel, {130, 0}, {55, 14}, 24},       {VorLabel, {130, 0}, {55, 14}, 24},
        {HostText, {163, 0}, {22, 14}, 47},       {Course, {130, 10}, {55, 13}, 854},
        {Dme2Label, {130, 20}, {55, 14}, 0},      {Dme2Dashes, {155, 20}, {30, 12}, 35},
        {Dme2Distance, {157, 20}, {28, 14}, 35},  {Dme1Dashes, {26, 20}, {159, 12}, 31},
        {Dme1Label, {0, 20}, {185, 14}, 0},       {Dme1Distance, {28, 20}, {157, 14}, 31},
    };
    for (const Expected& e : rows) {
        SCOPED_TRACE("row " + std::to_string(e.row));
        const ElementState& state = element(e.row);
        ASSERT_EQ(state.element->kind, ElementKind::StringElement);
        EXPECT_EQ(state.depth, static_cast<int>(e.row)); // a chain, in table order
        const auto& text = *reinterpret_cast<const StringElement*>(state.element);
        EXPECT_EQ(text.base.bitmapId, -1);
        EXPECT_EQ(text.base.position.x, e.position.x);
        EXPECT_EQ(text.base.position.y, e.position.y);
        EXPECT_EQ(text.boxSize.w, e.box.w);
        EXPECT_EQ(text.boxSize.h, e.box.h);
        EXPECT_EQ(text.sourceVars[0].token, e.source);
        EXPECT_EQ(text.sourceVars[1].token, 0u);
        EXPECT_EQ(text.sourceVars[2].token, 0u);
        EXPECT_EQ(text.foreColour, 0x00FF80u);
        EXPECT_EQ(text.backColour, 0u);
        EXPECT_EQ(text.hiliteColour, 0u);
        EXPECT_STREQ(text.fontName, "Quartz");
        EXPECT_EQ(text.fontWeight, 400u);
        EXPECT_EQ(text.fontCharset, 1u);
        EXPECT_EQ(text.textOptions, 0x4240u);
        EXPECT_EQ(std::get<core::TextResult>(state.result).value, 0.0);
        EXPECT_EQ(text.base.drawFlags & ~0x40000000u, 0x87u);
    }
    EXPECT_EQ(element(Dme1Distance).element->children, nullptr);
    EXPECT_TRUE(session->errors().empty());
    EXPECT_TRUE(host.problems().empty());
}

// Each case runs after a frame that leaves `angle` at 70 (A 100, B 30), so a
// case that must not write it shows 70, with radianti 1 and coseno 0.
TEST_F(NdDataTest, WindComputation) {
    struct Case {
        double a, b, c, d;
        std::vector<std::uint32_t> published; // angle coseno radianti tas windfact
        const char* text;
    };
    const Case cases[] = {
        // The worked examples: under 58 degrees the whole wind speed counts.
        {270, 250, 15.9, 100, {20, 1, 0, 209, 15}, "TAS 209"},
        {270, 212, 15.9, 100, {58, 0, 1, 194, 0}, "TAS 194"},
        {270, 213, 15.9, 100, {57, 1, 0, 209, 15}, "TAS 209"},
        {10, 350, 9, 100, {340, 0, 5, 194, 0}, "TAS 194"},
        {350, 5, 9, 100, {345, 0, 6, 194, 0}, "TAS 194"},
        {200.7, 100.2, 15.9, 100, {100, 0, 1, 194, 0}, "TAS 194"},
        // A at or beyond its strict limits, or equal to B: angle kept.
        {1, 250, 15.9, 100, {70, 0, 1, 194, 0}, "TAS 194"},
        {360, 250, 15.9, 100, {70, 0, 1, 194, 0}, "TAS 194"},
        {0, 250, 15.9, 100, {70, 0, 1, 194, 0}, "TAS 194"},
        {200, 200, 15.9, 100, {70, 0, 1, 194, 0}, "TAS 194"},
        {1.0001, 0, 15.9, 100, {1, 1, 0, 209, 15}, "TAS 209"},
        {359.9999, 359, 15.9, 100, {0, 1, 0, 209, 15}, "TAS 209"},
        // Ground speed exactly 0 (either sign) gives 0; the rest is still computed.
        {270, 250, 15.9, 0, {20, 1, 0, 0, 15}, "TAS 000"},
        {270, 250, 15.9, -0.0, {20, 1, 0, 0, 15}, "TAS 000"},
        {270, 250, 12.9, 0.0001, {20, 1, 0, 12, 12}, "TAS 012"},
        {270, 250, 0, 23.2, {20, 1, 0, 45, 0}, "TAS 045"},
        {270, 250, 0, 635.3, {20, 1, 0, 1234, 0}, "TAS 1234"},
        // Radianti next to a multiple of pi: the cosine is never a whole 1 or -1.
        {300, 300 - 20344, 15.9, 100, {20344, 0, 355, 194, 0}, "TAS 194"},
        {300, 300 - 5959485, 15.9, 100, {5959485, 0, 103993, 194, 0}, "TAS 194"},
        {300, 300 - 310564528, 15.9, 100, {310564528, 0, 5419351, 194, 0}, "TAS 194"},
        // The low 32 bits, read back unsigned.
        {300, -4294967000.0, 15.9, 100, {4, 1, 0, 209, 15}, "TAS 209"},
        {270, 250, 5e9, 100, {20, 1, 0, 705032898, 705032704}, "TAS 705032898"},
        {270, 250, -15.9, 100, {20, 1, 0, 179, 4294967281u}, "TAS 179"},
        // Not a number, infinite or beyond 64 bits: stored as 0 (0x8000000000000000).
        {270, -kInf, 15.9, 100, {0, 1, 0, 209, 15}, "TAS 209"},
        {270, -1e300, 15.9, 100, {0, 1, 0, 209, 15}, "TAS 209"},
        {270, 250, kNan, 100, {20, 1, 0, 194, 0}, "TAS 194"},
        {270, 250, kInf, 100, {20, 1, 0, 194, 0}, "TAS 194"},
        {270, 250, 1e19, 100, {20, 1, 0, 194, 0}, "TAS 194"},
        {270, 250, 15.9, kNan, {20, 1, 0, 0, 15}, "TAS 000"},
        {270, 250, 15.9, kInf, {20, 1, 0, 0, 15}, "TAS 000"},
        {270, 250, 15.9, 1e300, {20, 1, 0, 0, 15}, "TAS 000"},
        {270, 250, 15.9, -1e300, {20, 1, 0, 0, 15}, "TAS 000"},
        {kNan, 250, 15.9, 100, {70, 0, 1, 194, 0}, "TAS 194"},
        {270, kNan, 15.9, 100, {70, 0, 1, 194, 0}, "TAS 194"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "A " << c.a << " B " << c.b << " C " << c.c << " D " << c.d);
        wind(100, 30, 0, 1);
        session->frame();
        ASSERT_EQ(published()[0], 70u);
        wind(c.a, c.b, c.c, c.d);
        session->frame();
        EXPECT_EQ(published(), c.published);
        EXPECT_EQ(text(Tas), c.text);
        EXPECT_FALSE(hidden(Tas));
    }
}

TEST_F(NdDataTest, AngleCarriesOverFromFrameToFrame) {
    struct Step {
        double a, b;
        std::uint32_t angle;
    };
    const Step steps[] = {{270, 250, 20}, {360, 10, 20},       {0, 10, 20},   {90, 90, 20},
                          {kNan, 5, 20},  {200.7, 100.2, 100}, {1, 300, 100}, {20, 350, 330}};
    for (const Step& s : steps) {
        wind(s.a, s.b, 7, 10);
        session->frame();
        EXPECT_EQ(published()[0], s.angle) << s.a << " " << s.b;
    }
}

TEST_F(NdDataTest, RegisteredAtInstallWithdrawnAtKillInOrder) {
    ASSERT_EQ(host.namedVariables().size(), kNames.size());
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        EXPECT_EQ(host.namedVariables()[i].name, kNames[i]);
        EXPECT_EQ(host.namedVariables()[i].typeCode, 19);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(host.namedVariables()[i].address, host.namedVariables()[j].address);
    }
    // Which names the unregister entry is handed, in order.
    static std::vector<std::string> withdrawn;
    withdrawn.clear();
    host.services()->unregisterNamedVariable = [](const char* name) {
        withdrawn.push_back(name);
        Host::current()->unregisterNamedVariable(name);
    };
    session->kill();
    EXPECT_EQ(withdrawn, kNames);
    EXPECT_TRUE(host.namedVariables().empty());
    EXPECT_TRUE(host.problems().empty());
}

TEST_F(NdDataTest, FirstDrawResetsAllFiveOnce) {
    const auto poke = [&](std::uint32_t value) {
        for (const NamedVariable& variable : host.namedVariables())
            *static_cast<std::uint32_t*>(variable.address) = value;
    };
    // What the host reads before the first draw is what it finds there.
    poke(7);
    EXPECT_EQ(published(), std::vector<std::uint32_t>(5, 7));
    session->service(10);
    EXPECT_EQ(published(), std::vector<std::uint32_t>(5, 0));
    poke(7);
    session->service(10);
    EXPECT_EQ(published(), std::vector<std::uint32_t>(5, 7));

    // Nor after a kill and a new life: angle keeps its value through it.
    wind(270, 250, 15.9, 100);
    session->frame();
    session->kill();
    for (std::uint32_t code : {2u, 4u})
        session->service(code);
    EXPECT_EQ(host.namedVariables().size(), 5u);
    wind(0, 250, 15.9, 100);
    session->frame();
    EXPECT_EQ(published(), (std::vector<std::uint32_t>{20, 1, 0, 209, 15}));
}

TEST_F(NdDataTest, FrequencyDecodesBcdDigitsAndPicksIlsOrVor) {
    struct Case {
        std::int32_t value;
        bool ils; // shown; VOR the other way round
        const char* shownAs;
    };
    const Case cases[] = {
        {0x1095, true, "111"},      // 110.95
        {0x1380, false, "114"},     // 113.80
        {0x1200, false, "112"},     // 112.00
        {0x1195, true, "112"},      // 111.95 as a float is just below the double
        {0x1A00, false, "1110"},    // "1" "1" "10" ".00": a digit above 9 prints two
        {0x0000, true, "100"},      // 100.00
        {0x9999, false, "200"},     // 199.99
        {0xFFFF, false, "11515"},   // 11515.1515
        {0x7FFF1380, false, "114"}, // the bits above 16 do not count
        {-0x10000 | 0x1095, true, "111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        setInteger(kNavFrequency, c.value);
        session->frame();
        EXPECT_EQ(hidden(IlsLabel), !c.ils);
        EXPECT_EQ(hidden(VorLabel), c.ils);
        // Shown or hidden, both texts are current.
        EXPECT_EQ(text(IlsLabel), label("ILS", c.shownAs));
        EXPECT_EQ(text(VorLabel), label("VOR L", c.shownAs));
    }
}

TEST_F(NdDataTest, DmeShowsDistanceOrDashesOrNeither) {
    struct Case {
        double distance;
        bool dashes, shown;
        const char* number;    // behind the dashes
        const char* shownText; // the distance
    };
    const Case cases[] = {
        {-1, true, false, "-1", "-1.0"},    {0, false, false, "0", "0.0"},
        {-0.0, false, false, "-0", "-0.0"}, {12.34, false, true, "12", "12.3"},
        {0.05, false, true, "0", "0.1"},    {0.25, false, true, "0", "0.2"},
        {1e-30, false, true, "0", "0.0"},   {kNan, false, false, "nan", "nan"},
    };
    struct Dme {
        VarToken token;
        Row dashes, distance;
        const char* dashText;
    };
    const Dme dmes[] = {{31, Dme1Dashes, Dme1Distance, "------"},
                        {35, Dme2Dashes, Dme2Distance, " ------"}};
    for (const Dme& dme : dmes)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "token " << dme.token << " at " << c.distance);
            set(dme.token, c.distance);
            session->frame();
            EXPECT_EQ(hidden(dme.dashes), !c.dashes);
            EXPECT_EQ(hidden(dme.distance), !c.shown);
            EXPECT_EQ(text(dme.dashes), label(dme.dashText, c.number));
            EXPECT_EQ(text(dme.distance), c.shownText);
            EXPECT_FALSE(hidden(Dme1Label) || hidden(Dme2Label));
        }
    EXPECT_EQ(text(Dme1Label), label("DME1", "0"));
    EXPECT_EQ(text(Dme2Label), label("DME2   ", "0"));
}

TEST_F(NdDataTest, ReadoutTexts) {
    struct Case {
        VarToken token;
        double value;
        Row row;
        std::string text;
    };
    const Case cases[] = {
        {832, 100, GroundSpeed, "GS 194"},   {832, 0, GroundSpeed, "GS 000"},
        {832, 1000, GroundSpeed, "GS 1943"}, {832, -10, GroundSpeed, "GS -19"},
        {832, kNan, GroundSpeed, "GS nan"},  {832, 1e300, GroundSpeed, "GS inf"},
        {344, 5, WindDirection, "005\xB0/"}, {344, 359.6, WindDirection, "360\xB0/"},
        {343, 7, WindSpeed, "007"},          {343, 12.5, WindSpeed, "012"},
        {854, 45, Course, "CRS    045"},     {854, 0, Course, "CRS    000"},
    };
    for (const Case& c : cases) {
        set(c.token, c.value);
        session->frame();
        EXPECT_EQ(text(c.row), c.text) << c.token << " " << c.value;
        EXPECT_FALSE(hidden(c.row));
    }
}

TEST_F(NdDataTest, HostTextIsCopiedAndANullAddressPrintsNothing) {
    session->frame(); // token 47 never set: all zero, a null address
    EXPECT_EQ(text(HostText), "");
    const std::string cases[] = {"KV", "\xB0X", std::string(600, 'a')};
    for (const std::string& value : cases) {
        host.variables().set(kNavIdent, StoredValue::ofText(value));
        session->frame();
        EXPECT_EQ(text(HostText), value.substr(0, kDefaultTextBufferBytes - 1));
    }
    setInteger(kNavIdent, 0);
    session->frame();
    EXPECT_EQ(text(HostText), "");
    EXPECT_TRUE(session->errors().empty());
}

TEST_F(NdDataTest, ShortTextBuffersKeepTheLabels) {
    open({.textBufferBytes = 8});
    set(kDme1, -1);
    session->frame();
    EXPECT_EQ(text(Dme1Label), "DME1   ");
    EXPECT_EQ(text(Dme1Dashes), "------ ");
    EXPECT_EQ(text(Dme2Label), "DME2   ");
    EXPECT_TRUE(session->errors().empty());
}

TEST_F(NdDataTest, CourseAreasAndTheGapsBetween) {
    EXPECT_EQ(session->tooltip(), std::nullopt);
    ASSERT_EQ(session->areas().size(), 2u);
    EXPECT_EQ(session->areas()[0].cursor, 1);
    EXPECT_EQ(session->areas()[1].cursor, 2);
    for (const MouseArea& area : session->areas())
        EXPECT_EQ(area.flags, 0x20200000u);
    struct Case {
        std::int32_t x, y;
        KeyEventId event; // 0: none
    };
    const Case cases[] = {
        {162, 0, kCourseUp},
        {182, 26, kCourseUp},
        {170, 10, kCourseUp},
        {183, 5, 0},
        {162, 27, 0},
        {126, 0, kCourseDown},
        {156, 27, kCourseDown},
        {140, 20, kCourseDown},
        {125, 5, 0},
        {157, 5, 0},
        {161, 5, 0},
        {156, 28, 0},
        {0, 0, 0},
        {60, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        host.clearKeyEvents();
        EXPECT_EQ(session->hold(c.x, c.y, 3), c.event ? 3 : 0);
        EXPECT_EQ(host.keyEvents(),
                  c.event ? std::vector<KeyEvent>(3, {c.event, 0}) : std::vector<KeyEvent>{});
    }
}

// What makes both builds agree although their cos and atof differ (glibc
// against the Windows runtime and the compiler's own library): for every
// radianti the strip can reach (angle at most 2^32 - 1) the cosine is
// strictly between -1 and 1, so coseno is 1 at 0 and 0 elsewhere; and every
// frequency text converts to the float nearest its exact value.
TEST(NdDataPlatform, CosineOfEveryReachableRadiantiIsBelowOneInSize) {
    const auto last = static_cast<std::uint32_t>(4294967295.0 * 0.01745);
    ASSERT_EQ(last, 74947179u);
    std::uint32_t whole = 0;
    for (std::uint32_t r = 1; r <= last; ++r) {
        const double c = std::cos(static_cast<double>(r));
        if (!(c > -1.0 && c < 1.0)) ++whole;
    }
    EXPECT_EQ(whole, 0u);
}

TEST(NdDataPlatform, EveryFrequencyTextConvertsToTheNearestFloat) {
    int wrong = 0;
    for (unsigned v = 0; v <= 0xFFFF; ++v) {
        char text[16];
        std::snprintf(text, sizeof text, "1%u%u.%u%u", v >> 12 & 15, v >> 8 & 15, v >> 4 & 15,
                      v & 15);
        // The exact value as a fraction: the digits without the point over a
        // power of ten, both exact doubles, so the quotient is rounded once.
        std::string digits = text;
        const std::size_t point = digits.find('.');
        const double scale = std::pow(10.0, static_cast<double>(digits.size() - point - 1));
        digits.erase(point, 1);
        const float nearest = static_cast<float>(std::stod(digits) / scale);
        if (static_cast<float>(std::atof(text)) != nearest) {
            ADD_FAILURE() << text;
            if (++wrong == 10) break;
        }
    }
}

} // namespace
} // namespace k729::core
