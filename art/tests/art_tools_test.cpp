// The gauge folders' art tools, run as the build runs them: every gauge of
// the tables gets its three bitmaps at the table's size, the pictures keep
// the promises the gauges rely on, and the command line refuses bad input.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <set>

#include "buttons/buttons.h"
#include "course_selector/course_selector.h"
#include "hsi/hsi.h"
#include "k729/gauge.h"
#include "k729art/bundle.h"
#include "k729art/palette.h"
#include "lights/lights.h"
#include "nd_data/nd_data.h"
#include "pfd/pfd.h"
#include "standby_attitude/standby.h"
#include "test_support.h"

namespace k729::art {
namespace {

using testing::decodeBmp;
using testing::readFile;

int run(const std::string& tool, const std::vector<std::string>& args) {
    std::string command = tool;
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    command += " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Gauge {
    const char* tool;
    const char* name;
    std::map<std::uint32_t, Extent> bitmaps; // by id
    std::set<std::uint32_t> ids() const {
        std::set<std::uint32_t> out;
        for (const auto& [id, size] : bitmaps)
            out.insert(id);
        return out;
    }
};

std::vector<Gauge> allGauges() {
    std::vector<Gauge> gauges;
    const auto id = [](std::int32_t bitmap) { return static_cast<std::uint32_t>(bitmap); };
    // A table's gauge: its background, its lamp and the lamp's second image.
    const auto lamp = [&](const char* tool, const auto& row) {
        return Gauge{tool,
                     row.name,
                     {{id(row.background.id), row.background.size},
                      {id(row.lamp.id), row.lamp.size},
                      {id(row.lamp.id + 1), row.lamp.size}}};
    };
    for (const auto& b : buttons::kButtons)
        gauges.push_back(lamp(K729_BUTTONS_ART, b));
    for (const auto& l : lights::kLights)
        gauges.push_back(lamp(K729_LIGHTS_ART, l));
    Gauge hsi{K729_HSI_ART, hsi::kName, {}};
    for (const BitmapSpec& b : {hsi::kBackground, hsi::kRose, hsi::kRoseMask, hsi::kCoursePointer,
                                hsi::kPointerMask, hsi::kDeviationBar, hsi::kBarMask,
                                hsi::kGreenPointer, hsi::kBluePointer, hsi::kHeadingMarker})
        hsi.bitmaps.emplace(id(b.id), b.size);
    gauges.push_back(hsi);
    Gauge standby{K729_STANDBY_ART, standby::kName, {}};
    for (const BitmapSpec& b : {standby::kBackground, standby::kOverlay, standby::kBankScale,
                                standby::kSymbol, standby::kTape, standby::kTapeMask})
        standby.bitmaps.emplace(id(b.id), b.size);
    // The icons' second images.
    standby.bitmaps.emplace(id(standby::kBankScale.id + 1), standby::kBankScale.size);
    standby.bitmaps.emplace(id(standby::kSymbol.id + 1), standby::kSymbol.size);
    gauges.push_back(standby);
    {
        using namespace course_selector;
        gauges.push_back({K729_COURSE_SELECTOR_ART,
                          kName,
                          {{id(kFace.id), kFace.size},
                           {id(kIcon.id), kIcon.size},
                           {id(kIcon.id + 1), kIcon.size}}});
    }
    gauges.push_back({K729_ND_DATA_ART,
                      nd_data::kName,
                      {{id(nd_data::kBackground.id), nd_data::kBackground.size}}});
    Gauge display{K729_PFD_ART, pfd::kName, {}};
    namespace p = pfd;
    for (const BitmapSpec& b :
         {p::kBackground, p::kBankPointer, p::kHorizontalDotScale, p::kHorizontalDiamond,
          p::kAttitude, p::kAttitudeMask, p::kAltitudeTape, p::kAltitudeTapeMask, p::kAirspeedTape,
          p::kAirspeedTapeMask, p::kDrum, p::kDrumMask, p::kAltitudeBox, p::kDrumBacking,
          p::kVerticalDotScale, p::kVerticalDiamond, p::kVerticalBar, p::kHorizontalBar})
        display.bitmaps.emplace(id(b.id), b.size);
    gauges.push_back(display);
    return gauges;
}

class ArtTools : public testing::ScratchFolder {
protected:
    // Runs the gauge's tool into its own folder; the folder's pictures by id.
    std::map<int, Canvas> draw(const std::string& tool, const std::string& gauge) {
        const auto folder = dir() / gauge;
        EXPECT_EQ(run(tool, {gauge, folder.string()}), 0) << gauge;
        std::map<int, Canvas> pictures;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                pictures.emplace(std::stoi(entry.path().stem().string()),
                                 decodeBmp(readFile(entry.path())));
        return pictures;
    }
    static bool allBlack(const Canvas& c, int x, int y, int w, int h) {
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                if (c.at(col, row) != kTransparent) return false;
        return true;
    }
};

TEST_F(ArtTools, EveryGaugeGetsItsBitmapsAtTheTableSize) {
    for (const Gauge& g : allGauges()) {
        const auto pictures = draw(g.tool, g.name);
        const auto bundle = readFile(dir() / g.name / "resources.bin");
        ASSERT_GE(bundle.size(), 16u) << g.name;
        std::set<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < testing::u32(bundle, 8); ++i)
            ids.insert(testing::u32(bundle, 16 + 24 * i + 4));
        EXPECT_EQ(ids, g.ids()) << g.name;
        EXPECT_EQ(pictures.size(), g.bitmaps.size()) << g.name;
        for (const auto& [id, picture] : pictures) {
            ASSERT_TRUE(g.bitmaps.contains(id)) << g.name << " " << id;
            EXPECT_EQ(picture.width(), g.bitmaps.at(id).w) << g.name << " " << id;
            EXPECT_EQ(picture.height(), g.bitmaps.at(id).h) << g.name << " " << id;
        }
        EXPECT_TRUE(std::filesystem::exists(dir() / g.name / "bitmaps.rc")) << g.name;
        EXPECT_EQ(testing::listing(dir() / g.name).size(), g.bitmaps.size() + 2)
            << "no temporary files";
    }
}

TEST_F(ArtTools, OutputIsTheSameOnEveryRun) {
    for (const Gauge& g : allGauges()) {
        const auto a = dir() / "a", b = dir() / "b";
        ASSERT_EQ(run(g.tool, {g.name, a.string()}), 0);
        ASSERT_EQ(run(g.tool, {g.name, b.string()}), 0);
        for (std::uint32_t id : g.ids()) {
            const std::string file = std::to_string(id) + ".bmp";
            EXPECT_EQ(readFile(a / file), readFile(b / file)) << g.name << " " << file;
        }
        EXPECT_EQ(readFile(a / "resources.bin"), readFile(b / "resources.bin")) << g.name;
    }
}

TEST_F(ArtTools, GeneratorAndBatteryButtonsCarryTheSameBitmaps) {
    draw(K729_BUTTONS_ART, "QT_K729_Gen2Btn");
    draw(K729_BUTTONS_ART, "QT_K729_BattBtn");
    for (const char* file : {"4608.bmp", "4609.bmp", "5120.bmp", "resources.bin"})
        EXPECT_EQ(readFile(dir() / "QT_K729_Gen2Btn" / file),
                  readFile(dir() / "QT_K729_BattBtn" / file))
            << file;
}

TEST_F(ArtTools, SquareButtonLeavesTheLabelAreaTransparent) {
    const auto* button = findByName(buttons::kButtons, "QT_K729_Gen2Btn");
    const auto p = draw(K729_BUTTONS_ART, button->name);
    const Extent size = button->lamp.size;
    const Canvas &background = p.at(button->background.id), &dark = p.at(button->lamp.id),
                 &lit = p.at(button->lamp.id + 1);
    EXPECT_TRUE(testing::samePixels(background, dark));
    // Both labels' boxes, clipped to the button, over every image.
    for (const char* name : {"QT_K729_Gen2Btn", "QT_K729_BattBtn"}) {
        const auto& label = findByName(buttons::kButtons, name)->label;
        const int w = std::min(label.box.w, size.w - label.position.x);
        for (const Canvas* c : {&dark, &lit})
            EXPECT_TRUE(allBlack(*c, label.position.x, label.position.y, w, label.box.h)) << name;
    }
    EXPECT_TRUE(allBlack(dark, 0, 0, size.w, 6)); // above the label, too
    // The lamp window below the label: grey when dark, green when lit.
    const int cx = size.w / 2, cy = 31;
    const Rgb off = dark.at(cx, cy), on = lit.at(cx, cy);
    EXPECT_TRUE(std::max({off.r, off.g, off.b}) - std::min({off.r, off.g, off.b}) <= 10 &&
                off.r > 40)
        << int(off.r) << " " << int(off.g) << " " << int(off.b);
    EXPECT_TRUE(on.g > 200 && on.g > on.r && on.g > on.b) << int(on.g);
    EXPECT_GT(testing::differingPixels(dark, lit), 100);
}

TEST_F(ArtTools, StarterGlowsBrightGreenInItsFirstImageAndDarkInItsSecond) {
    const auto* button = findByName(buttons::kButtons, "QT_K729_Start2_Btn");
    const auto p = draw(K729_BUTTONS_ART, button->name);
    const Extent size = button->lamp.size;
    EXPECT_TRUE(allBlack(p.at(button->background.id), 0, 0, size.w, size.h));
    const Canvas &bright = p.at(button->lamp.id), &dark = p.at(button->lamp.id + 1);
    const Rgb b = bright.at(size.w / 2, size.h / 2);
    const Rgb d = dark.at(size.w / 2, size.h / 2);
    EXPECT_GT(b.g, 200);
    EXPECT_LT(d.g, 128);
    EXPECT_GT(d.g, d.r);
    for (const Canvas* c : {&bright, &dark}) // round: the corners show the panel
        EXPECT_TRUE(allBlack(*c, 0, 0, 3, 3) && allBlack(*c, size.w - 3, size.h - 3, 3, 3));
}

TEST_F(ArtTools, LightBackgroundIsTheUnlitPlate) {
    for (const auto& light : lights::kLights) {
        const auto p = draw(K729_LIGHTS_ART, light.name);
        const Canvas &background = p.at(light.background.id), &unlit = p.at(light.lamp.id),
                     &lit = p.at(light.lamp.id + 1);
        const int changed = testing::differingPixels(background, unlit);
        if (light.plate == lights::Plate::Caution) {
            // A few pixels, where the lamp images are transparent so they show.
            EXPECT_GE(changed, 1);
            EXPECT_LE(changed, 16);
            for (int y = 0; y < unlit.height(); ++y)
                for (int x = 0; x < unlit.width(); ++x)
                    if (background.at(x, y) != unlit.at(x, y)) {
                        EXPECT_EQ(unlit.at(x, y), kTransparent) << x << "," << y;
                    }
        } else {
            EXPECT_EQ(changed, 0) << light.name;
        }
        EXPECT_GT(testing::differingPixels(unlit, lit), unlit.width() * unlit.height() / 20)
            << light.name;
        // A tilted plate on black: the corners are transparent, the middle is not.
        for (const Canvas* c : {&unlit, &lit}) {
            EXPECT_EQ(c->at(c->width() - 1, 0), kTransparent) << light.name;
            EXPECT_EQ(c->at(0, c->height() - 1), kTransparent) << light.name;
            EXPECT_NE(c->at(c->width() / 2, c->height() / 2 + 2), kTransparent) << light.name;
        }
    }
}

// The masks open the same disc; the rose's adds its ring and nothing else: a
// circle about the rose's middle, all round it but for the heading window's
// notch at the top.
TEST_F(ArtTools, HsiMasksOpenTheSameDiscWithinItsBounds) {
    using namespace hsi;
    const auto p = draw(K729_HSI_ART, kName);
    const Canvas &rose = p.at(kRoseMask.id), &pointer = p.at(kPointerMask.id),
                 &bar = p.at(kBarMask.id);
    EXPECT_TRUE(testing::samePixels(pointer, bar));
    int left = pointer.width(), right = -1, top = pointer.height(), bottom = -1, ring = 0;
    std::set<int> ringOctants;
    for (int y = 0; y < pointer.height(); ++y)
        for (int x = 0; x < pointer.width(); ++x) {
            const Rgb c = pointer.at(x, y);
            ASSERT_TRUE(c == kMaskWindow || c == kTransparent) << x << "," << y;
            if (rose.at(x, y) != c) {
                ++ring;
                EXPECT_EQ(c, kMaskWindow) << "the ring lies inside the disc: " << x << "," << y;
                const double dx = x + 0.5 - kRoseCentre.x, dy = y + 0.5 - kRoseCentre.y;
                EXPECT_NEAR(std::hypot(dx, dy), kRingRadius, 1.5) << x << "," << y;
                const double degrees = std::atan2(dx, -dy) * 180.0 / std::numbers::pi + 360.0;
                ringOctants.insert(static_cast<int>(degrees / 45.0) % 8);
            }
            if (c != kMaskWindow) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_EQ(left, kDiscLeft);
    EXPECT_EQ(right, kDiscRight);
    EXPECT_EQ(top, kDiscTop);
    EXPECT_EQ(bottom, kDiscBottom);
    EXPECT_GT(ring, 300);
    EXPECT_EQ(ringOctants.size(), 8u);
    // The sides, where an ellipse would leave the rose's rim bare.
    for (int x : {static_cast<int>(kRoseCentre.x - kRingRadius),
                  static_cast<int>(kRoseCentre.x + kRingRadius)})
        EXPECT_NE(rose.at(x, kRoseCentre.y), kMaskWindow) << x;
    // The course pointer's dots: white, 15 or 16 pixels apart, the middle one
    // on the pointer's centre.
    const Canvas& course = p.at(kCoursePointer.id);
    const auto white = [&](int x) {
        const Rgb c = course.at(x, course.height() / 2);
        return c.r > 200 && c.g > 200 && c.b > 200;
    };
    std::vector<double> dots;
    for (int x = 0; x < course.width(); ++x)
        if (white(x) && !white(x - 1)) {
            int end = x;
            while (white(end + 1))
                ++end;
            dots.push_back((x + end + 1) / 2.0);
        }
    ASSERT_EQ(dots.size(), 5u);
    EXPECT_NEAR(dots[2], course.width() / 2.0, 0.5);
    for (std::size_t i = 1; i < dots.size(); ++i) {
        EXPECT_GE(dots[i] - dots[i - 1], 15);
        EXPECT_LE(dots[i] - dots[i - 1], 16);
    }
}

// The arrows are what a click finds: each drawn inside its own area, in the
// green every symbol shares.
TEST_F(ArtTools, ArrowsStandInsideTheirClickBoxes) {
    const auto inside = [](const Box& b, int x, int y) {
        return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
    };
    const auto greenish = [](Rgb c) { return c.g > 60 && c.g > 2 * c.b && c.g > c.r; };
    struct Case {
        const char* tool;
        const char* name;
        std::int32_t face;
        int fromRow, toRow; // the rows of the arrows, under the labels
        std::vector<Box> boxes;
        std::vector<Box> besides; // other symbols in those rows
    };
    const Case cases[] = {
        {K729_HSI_ART,
         hsi::kName,
         hsi::kBackground.id,
         hsi::kCrsLeftArrow.y - 1,
         hsi::kHdgLeftArrow.y + hsi::kHdgLeftArrow.h,
         {hsi::kCrsLeftArrow, hsi::kCrsRightArrow, hsi::kHdgLeftArrow, hsi::kHdgRightArrow},
         {hsi::kLubberMark}},
        {K729_COURSE_SELECTOR_ART,
         course_selector::kName,
         course_selector::kFace.id,
         16,
         course_selector::kFace.size.h - 1,
         {course_selector::kLeftArea, course_selector::kRightArea},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pictures = draw(c.tool, c.name);
        const Canvas& face = pictures.at(c.face);
        std::vector<int> full(c.boxes.size());
        for (int y = c.fromRow; y <= c.toRow; ++y)
            for (int x = 0; x < face.width(); ++x) {
                const Rgb colour = face.at(x, y);
                if (!greenish(colour)) continue;
                bool found = false;
                for (const Box& other : c.besides)
                    found = found || inside(other, x, y);
                for (std::size_t i = 0; i < c.boxes.size(); ++i)
                    if (inside(c.boxes[i], x, y)) {
                        found = true;
                        full[i] += colour == art::palette::kGreen;
                    }
                EXPECT_TRUE(found) << x << "," << y;
            }
        for (std::size_t i = 0; i < full.size(); ++i)
            EXPECT_GT(full[i], 30) << "arrow " << i;
    }
}

TEST_F(ArtTools, CourseSelectorIconImagesAreItsFace) {
    using namespace course_selector;
    draw(K729_COURSE_SELECTOR_ART, kName);
    const auto folder = dir() / kName;
    const auto face = readFile(folder / (std::to_string(kFace.id) + ".bmp"));
    EXPECT_EQ(readFile(folder / (std::to_string(kIcon.id) + ".bmp")), face);
    EXPECT_EQ(readFile(folder / (std::to_string(kIcon.id + 1) + ".bmp")), face);
}

// 2 pixels a degree: the horizon on row 270, a long bar every 10 degrees from
// row 90 (+90) to row 450 (-90), sky above and ground below.
TEST_F(ArtTools, StandbyTapeIsLaidOutAtTwoPixelsPerDegree) {
    using namespace standby;
    const auto p = draw(K729_STANDBY_ART, kName);
    const Canvas& tape = p.at(kTape.id);
    const int mid = tape.width() / 2;
    const Rgb white = palette::kWhite;
    for (int x = 0; x < tape.width(); ++x)
        ASSERT_EQ(tape.at(x, kHorizonRow), white) << x;
    for (int degrees = -90; degrees <= 90; degrees += 10) {
        if (degrees == 0) continue;
        const int row = kHorizonRow - kPixelsPerDegree * degrees;
        EXPECT_EQ(tape.at(mid, row), white) << degrees;
        EXPECT_NE(tape.at(mid, row - 1), white) << degrees;
        EXPECT_NE(tape.at(mid, row + 1), white) << degrees;
    }
    EXPECT_EQ(tape.at(mid, kHorizonRow - 70), white) << "+35: a short bar";
    EXPECT_EQ(tape.at(mid, kHorizonRow + 70), white) << "-35: a short bar";
    EXPECT_NE(tape.at(mid, kHorizonRow - 90), white) << "+45: no short bars beyond +-40";
    EXPECT_NE(tape.at(mid - 12, kHorizonRow - 70), white) << "short bars are short";
    EXPECT_GT(tape.at(2, 10).b, tape.at(2, 10).r) << "sky";
    EXPECT_GT(tape.at(2, 530).r, tape.at(2, 530).b) << "ground";
    EXPECT_TRUE(testing::samePixels(p.at(kBankScale.id), p.at(kBankScale.id + 1)));
    EXPECT_TRUE(testing::samePixels(p.at(kSymbol.id), p.at(kSymbol.id + 1)));
    // The mask: open but for the four chamfered corners.
    const Canvas& mask = p.at(kTapeMask.id);
    EXPECT_EQ(mask.at(60, 60), kMaskWindow);
    EXPECT_EQ(mask.at(60, 0), kMaskWindow);
    for (auto [x, y] : {std::pair{0, 0}, {119, 0}, {0, 119}, {119, 119}})
        EXPECT_EQ(mask.at(x, y), kTransparent) << x << "," << y;
}

TEST_F(ArtTools, NavigationStripIsBlackButForItsRunOnTheTopRow) {
    const auto p = draw(K729_ND_DATA_ART, nd_data::kName);
    ASSERT_EQ(p.size(), 1u);
    const Canvas& background = p.at(nd_data::kBackground.id);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x) {
            const Rgb expected = y == 0 && x >= 2 && x <= 34 ? Rgb{1, 1, 1} : kTransparent;
            EXPECT_EQ(background.at(x, y), expected) << x << "," << y;
        }
}

TEST_F(ArtTools, CommandLineRefusesBadArgumentsAndUnknownGauges) {
    const auto out = (dir() / "out").string();
    for (const char* tool : {K729_BUTTONS_ART, K729_LIGHTS_ART, K729_HSI_ART, K729_STANDBY_ART,
                             K729_COURSE_SELECTOR_ART, K729_ND_DATA_ART, K729_PFD_ART}) {
        EXPECT_EQ(run(tool, {"--help"}), 0);
        EXPECT_NE(run(tool, {}), 0);
        EXPECT_NE(run(tool, {"QT_K729_Gen2Btn"}), 0);
        EXPECT_NE(run(tool, {"QT_K729_Gen2Btn", out, "extra"}), 0);
        EXPECT_NE(run(tool, {"QT_K729_NoSuchGauge", out}), 0);
        EXPECT_NE(run(tool, {"", out}), 0);
        EXPECT_FALSE(std::filesystem::exists(out)) << tool;
    }
    // Each tool knows only its own folder's gauges.
    EXPECT_NE(run(K729_LIGHTS_ART, {"QT_K729_Gen2Btn", out}), 0);
    EXPECT_NE(run(K729_BUTTONS_ART, {"QT_K729_CautLt", out}), 0);
    EXPECT_NE(run(K729_ND_DATA_ART, {"QT_K729_Gen2Btn", out}), 0);
    EXPECT_NE(run(K729_BUTTONS_ART, {"QT_K729_ND_Data", out}), 0);
    EXPECT_NE(run(K729_PFD_ART, {"QT_K729_Gen2Btn", out}), 0);
    EXPECT_NE(run(K729_LIGHTS_ART, {"QT_K729_PFD", out}), 0);
}

// The primary flight display: the host slides a moving image by
// round(t * travel), t from 0 at minY to 1 at maxY, so the picture row on the
// window's middle row is that plus half the window. Its art must put each
// mark on the row that shows its value.
class PfdArt : public ArtTools {
protected:
    void SetUp() override {
        ArtTools::SetUp();
        pictures_ = draw(K729_PFD_ART, pfd::kName);
    }
    const Canvas& picture(const BitmapSpec& bitmap) const {
        static const Canvas none(0, 0);
        auto it = pictures_.find(bitmap.id);
        return it == pictures_.end() ? none : it->second;
    }
    static int shownRow(double value, double top, double bottom, const BitmapSpec& picture,
                        const BitmapSpec& mask) {
        const double t = (value - top) / (bottom - top);
        return mask.size.h / 2 + static_cast<int>(std::round(t * (picture.size.h - mask.size.h)));
    }
    // The rows of a column that hold `colour`.
    static std::set<int> rowsOf(const Canvas& c, int x, Rgb colour) {
        std::set<int> rows;
        for (int y = 0; y < c.height(); ++y)
            if (c.at(x, y) == colour) rows.insert(y);
        return rows;
    }

    std::map<int, Canvas> pictures_;
};

constexpr Rgb kWhite{255, 255, 255};

TEST_F(PfdArt, TapeTicksStandWhereTheHostShowsTheirValues) {
    const Canvas &speed = picture(pfd::kAirspeedTape), &height = picture(pfd::kAltitudeTape);
    // Ticks every 10 knots on the right edge, every 100 feet on the left.
    std::set<int> knots, feet;
    for (int v = 0; v <= 620; v += 10)
        knots.insert(shownRow(v, pfd::kAirspeedTop, pfd::kAirspeedBottom, pfd::kAirspeedTape,
                              pfd::kAirspeedTapeMask));
    for (int v = -1200; v <= 41600; v += 100) {
        const int row = shownRow(v, pfd::kAltitudeTop, pfd::kAltitudeBottom, pfd::kAltitudeTape,
                                 pfd::kAltitudeTapeMask);
        if (row >= 0 && row < height.height()) feet.insert(row);
    }
    EXPECT_EQ(rowsOf(speed, speed.width() - 1, kWhite), knots);
    EXPECT_EQ(rowsOf(height, 0, kWhite), feet);

    // Worked values: the rows of the labels 000, 100 (between 080 and 120:
    // a tick only), 240 and 620; 0, 3500 and 40500 feet; with the label box
    // left of (or right of) the tick where a label stands.
    const struct {
        const Canvas* tape;
        int tickX, boxX;
        int row;
    } marks[] = {{&speed, 25, 0, 794},   {&speed, 25, -1, 674}, {&speed, 25, 0, 54},
                 {&height, 0, 10, 3264}, {&height, 0, 10, 87},  {&height, 0, -1, 2989},
                 {&height, 0, 10, 3303}};
    for (const auto& m : marks) {
        EXPECT_EQ(m.tape->at(m.tickX, m.row), kWhite) << m.row;
        EXPECT_NE(m.tape->at(m.tickX, m.row - 1), kWhite) << m.row;
        EXPECT_NE(m.tape->at(m.tickX, m.row + 1), kWhite) << m.row;
        if (m.boxX >= 0) {
            // The label's box runs 4 rows above and below its tick.
            EXPECT_EQ(m.tape->at(m.boxX, m.row - 4), m.tape->at(m.boxX, m.row + 4)) << m.row;
            EXPECT_NE(m.tape->at(m.boxX, m.row - 5), m.tape->at(m.boxX, m.row - 4)) << m.row;
        }
    }
    // 250.4 knots shows the same row as 250; the stripes begin past either end.
    EXPECT_EQ(shownRow(250.4, 625, 3, pfd::kAirspeedTape, pfd::kAirspeedTapeMask), 495);
    EXPECT_EQ(speed.at(25, 495), kWhite);
    for (int row : {0, 41, 800, 838}) {
        int yellow = 0;
        for (int x = 0; x < speed.width(); ++x)
            yellow += speed.at(x, row).r == 255 && speed.at(x, row).b == 0;
        EXPECT_GT(yellow, 8) << row;
    }
    EXPECT_EQ(speed.at(0, 799), speed.at(0, 760)) << "the tape's face below 000";
}

// The drum stands beside the altitude readout, whose digits end on the row
// above gauge row 95; the drum's window shows its picture's row rowOf(v) on
// that row (83 + 12), so each number's six rows of digits end just above the
// row of its value, as the readout's do.
TEST_F(PfdArt, DrumNumbersStandOnTheReadoutsBaselineAtTheirValues) {
    const Canvas& drum = picture(pfd::kDrum);
    const auto rowOf = [](int v) { return shownRow(v, 99, 0, pfd::kDrum, pfd::kDrumMask); };
    EXPECT_EQ(83 + rowOf(99), 95);
    EXPECT_EQ(rowOf(90), 19);
    EXPECT_EQ(rowOf(0), 87);
    // 00 at the top stands for 100; beyond either end the drum rolls on to
    // 90 below and 10 above, as far as the picture holds them.
    constexpr int kDigitRows = 6;
    std::set<int> inked, expected;
    for (int y = 0; y < drum.height(); ++y) // ink: a fifth of a pixel or more
        for (int x = 0; x < drum.width(); ++x)
            if (drum.at(x, y).g >= 64) inked.insert(y);
    for (int v = -10; v <= 110; v += 10)
        for (int y = rowOf(v) - kDigitRows; y < rowOf(v); ++y)
            if (y >= 0 && y < drum.height()) expected.insert(y);
    EXPECT_EQ(inked, expected);
    // The numbers the drum rolls between: the 00 of 0 is the 00 of 100, the
    // 90 below 0 the 90 under 100, and the next numbers differ.
    const auto block = [&](int v) {
        std::vector<Rgb> pixels;
        for (int y = rowOf(v) - kDigitRows; y < rowOf(v); ++y)
            for (int x = 0; x < drum.width(); ++x)
                pixels.push_back(drum.at(x, y));
        return pixels;
    };
    EXPECT_EQ(block(0), block(100));
    EXPECT_EQ(block(-10), block(90));
    for (int v = 0; v < 90; v += 10)
        EXPECT_NE(block(v), block(v + 10)) << v;
    // Green digits, the readouts' green at their cores.
    EXPECT_TRUE(std::ranges::any_of(block(50), [](Rgb c) { return c == Rgb{128, 255, 0}; }));
}

TEST_F(PfdArt, LadderLinesMeetTheAircraftSymbolAtTheirPitch) {
    const Canvas &texture = picture(pfd::kAttitude), &mask = picture(pfd::kAttitudeMask);
    const int cx = pfd::kAttitudeCentre.x, cy = pfd::kAttitudeCentre.y;
    const Rgb symbol = mask.at(cx, cy);
    EXPECT_EQ(symbol, (Rgb{128, 255, 0})) << "the readouts' green";
    // At rest the texture's row 128 lies on the centre's row; pitch p moves
    // it down 1.6 p rows. The mark of each 5 degrees, at the middle column,
    // must then lie on one of the symbol's bar rows, under both wings.
    const int middle = texture.width() / 2;
    const auto nearWhite = [](Rgb c) { return std::min({c.r, c.g, c.b}) >= 200; };
    for (int pitch = -60; pitch <= 60; pitch += 5) {
        if (pitch == 0) continue;
        SCOPED_TRACE(pitch);
        const int shift = static_cast<int>(pitch * pfd::kPixelsPerPitchDegree);
        const auto gaugeRow = [&](int y) { return cy + (y - 128) + shift; };
        std::vector<int> rows;
        for (int y = 0; y < texture.height(); ++y)
            if (texture.at(middle, y) == kWhite && (gaugeRow(y) == cy - 1 || gaugeRow(y) == cy))
                rows.push_back(y);
        ASSERT_EQ(rows.size(), 1u);
        const int rung = rows[0];
        EXPECT_EQ(mask.at(cx - 12, gaugeRow(rung)), symbol);
        EXPECT_EQ(mask.at(cx + 11, gaugeRow(rung)), symbol);
        // The labels of the rung being flown (every 20 degrees) stand beside
        // it, beyond its ends, and every pixel of them shows through the
        // window: none is hidden under the wings or their edge.
        int half = 0;
        while (texture.at(middle + half, rung) == kWhite)
            ++half;
        int left = 0, right = 0;
        for (int y = rung - 5; y <= rung + 5; ++y)
            for (int x = 0; x < texture.width(); ++x) {
                if (std::abs(x - middle) <= half || !nearWhite(texture.at(x, y))) continue;
                (x < middle ? left : right)++;
                EXPECT_EQ(mask.at(cx + x - middle, gaugeRow(y)), kMaskWindow) << x << "," << y;
            }
        const bool labelled = pitch % 20 == 0;
        EXPECT_EQ(left > 10, labelled);
        EXPECT_EQ(right > 10, labelled);
    }
    // The horizon: two white rows either side of the middle, sky above, ground below.
    EXPECT_EQ(texture.at(0, 127), kWhite);
    EXPECT_EQ(texture.at(0, 128), kWhite);
    EXPECT_GT(texture.at(0, 126).b, 150);
    EXPECT_GT(texture.at(0, 129).g, texture.at(0, 129).b);
}

TEST_F(PfdArt, AttitudeMaskWindowAndBankScale) {
    const Canvas& mask = picture(pfd::kAttitudeMask);
    const auto w = pfd::kAttitudeWindow;
    const Rgb patch{1, 0, 4};
    const struct {
        int x, y;
        Rgb colour;
    } points[] = {
        {w.x, 80, kMaskWindow},
        {w.x - 1, 80, kTransparent},
        {w.x + w.w - 1, 80, kMaskWindow},
        {w.x + w.w, 80, kTransparent},
        {89, w.y, kMaskWindow},
        {w.x + 2, w.y - 1, kTransparent},
        // The upper corners are patched down to the bank scale's arc.
        {w.x, 60, patch},
        {60, w.y, patch},
        {w.x + w.w - 1, 60, patch},
        {86, w.y + w.h - 1, kMaskWindow},
        {86, w.y + w.h, kTransparent},
        {w.x, w.y, patch},
        {w.x + w.w - 1, w.y, patch},
        {w.x, w.y + w.h - 1, kTransparent},
        {w.x + w.w - 1, w.y + w.h - 1, kTransparent},
    };
    for (const auto& p : points)
        EXPECT_EQ(mask.at(p.x, p.y), p.colour) << p.x << "," << p.y;

    // Every tick on the direction in which the bank pointer's table points,
    // seen from its pivot (89, 98); the fixed yellow index on zero.
    const struct {
        int x, y;
        double bank;
    } table[] = {{88, 45, 0},   {98, 45, 10},  {109, 48, 20}, {118, 51, 30}, {129, 60, 60},
                 {79, 45, -10}, {68, 47, -20}, {58, 52, -30}, {47, 60, -60}};
    // From 58 to 64 pixels out, beyond the arc, the white of the ticks stands
    // only within 2 degrees of a nonzero bank's direction and the yellow of
    // the fixed index (a triangle, wider) within 5 of zero's; each direction
    // has its mark.
    auto direction = [](double dx, double dy) {
        return std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    };
    std::map<double, int> marks;
    for (int y = 0; y < 98; ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const double dx = x + 0.5 - 89.0, dy = y + 0.5 - 98.0, r = std::hypot(dx, dy);
            if (r < 58.0 || r > 64.0) continue;
            const Rgb at = mask.at(x, y);
            const bool white = std::min({at.r, at.g, at.b}) >= 160;
            const bool yellow = at.r >= 200 && at.g >= 150 && at.b <= 80;
            if (!white && !yellow) continue;
            bool near = false;
            for (const auto& t : table) {
                const double off = direction(dx, dy) - direction(t.x - 89.0, t.y - 98.0);
                if (std::fabs(off) < (white ? 2.0 : 5.0)) {
                    near = true;
                    EXPECT_EQ(white, t.bank != 0) << x << "," << y;
                    ++marks[t.bank];
                }
            }
            EXPECT_TRUE(near) << x << "," << y;
        }
    for (const auto& t : table)
        EXPECT_GE(marks[t.bank], 2) << t.bank;
    // The pointer's triangle: tip in the last column, rows mirrored about
    // the pivot's row boundary (row 6), nothing left of column 58.
    // A yellow body inside a dark edge.
    const Canvas& pointer = picture(pfd::kBankPointer);
    EXPECT_NE(pointer.at(63, 5), kTransparent);
    EXPECT_NE(pointer.at(63, 6), kTransparent);
    EXPECT_EQ(pointer.at(60, 5), (Rgb{255, 214, 0}));
    EXPECT_LT(pointer.at(58, 2).r, 60);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 64; ++x) {
            if (x < 58) {
                EXPECT_EQ(pointer.at(x, y), kTransparent);
            }
            if (y >= 2) {
                EXPECT_EQ(pointer.at(x, y), pointer.at(x, 11 - y)) << x << "," << y;
            }
        }
}

TEST_F(PfdArt, DotScalesAndDiamondsShareTheirCentreLines) {
    const Canvas &dots = picture(pfd::kHorizontalDotScale),
                 &upright = picture(pfd::kVerticalDotScale);
    const int mid = 37;
    for (int y = 0; y < 7; ++y)
        EXPECT_NE(dots.at(mid, y), kTransparent);
    for (int offset : {-34, -17, 17, 34}) {
        EXPECT_NE(dots.at(mid + offset, 0), kTransparent) << offset;
        EXPECT_EQ(dots.at(mid + offset, 3), kTransparent) << offset; // a ring, not a dot
    }
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(upright.at(x, y), dots.at(y, x));
    // The diamonds' widest row and column pass through their middles.
    const Canvas &tall = picture(pfd::kHorizontalDiamond), &wide = picture(pfd::kVerticalDiamond);
    for (int x = 0; x < 7; ++x)
        EXPECT_NE(tall.at(x, 5), kTransparent) << x;
    for (int y = 0; y < 7; ++y)
        EXPECT_NE(wide.at(5, y), kTransparent) << y;
}

} // namespace
} // namespace k729::art
