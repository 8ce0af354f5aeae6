// The gauge folders' art tools, run as the build runs them: every gauge of
// the tables gets its three bitmaps at the table's size, the pictures keep
// the promises the gauges rely on, and the command line refuses bad input.
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <set>

#include "buttons/buttons.h"
#include "course_selector/course_selector.h"
#include "hsi/hsi.h"
#include "k729art/bundle.h"
#include "lights/lights.h"
#include "nd_data/nd_data.h"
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
    for (const auto& b : buttons::kButtons)
        gauges.push_back(
            {K729_BUTTONS_ART,
             b.name,
             {{id(b.background), b.size}, {id(b.lamp), b.size}, {id(b.lamp + 1), b.size}}});
    for (const auto& l : lights::kLights)
        gauges.push_back({K729_LIGHTS_ART,
                          l.name,
                          {{id(lights::kBackground), l.size},
                           {id(lights::kLamp), l.size},
                           {id(lights::kLamp + 1), l.size}}});
    Gauge hsi{K729_HSI_ART, hsi::kName, {}};
    for (const hsi::BitmapSpec& b :
         {hsi::kBackground, hsi::kRose, hsi::kRoseMask, hsi::kCoursePointer, hsi::kPointerMask,
          hsi::kDeviationBar, hsi::kBarMask, hsi::kGreenPointer, hsi::kBluePointer,
          hsi::kHeadingMarker})
        hsi.bitmaps.emplace(id(b.id), b.size);
    gauges.push_back(hsi);
    Gauge standby{K729_STANDBY_ART, standby::kName, {}};
    for (const standby::BitmapSpec& b :
         {standby::kBackground, standby::kOverlay, standby::kBankScale, standby::kSymbol,
          standby::kTape, standby::kTapeMask})
        standby.bitmaps.emplace(id(b.id), b.size);
    // The icons' second images.
    standby.bitmaps.emplace(id(standby::kBankScale.id + 1), standby::kBankScale.size);
    standby.bitmaps.emplace(id(standby::kSymbol.id + 1), standby::kSymbol.size);
    gauges.push_back(standby);
    {
        using namespace course_selector;
        gauges.push_back({K729_COURSE_SELECTOR_ART,
                          kName,
                          {{id(kFace), kSize}, {id(kIcon), kSize}, {id(kIcon + 1), kSize}}});
    }
    gauges.push_back(
        {K729_ND_DATA_ART, nd_data::kGaugeName, {{id(nd_data::kBackground), nd_data::kSize}}});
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
    const auto* button = buttons::findButton("QT_K729_Gen2Btn");
    const auto p = draw(K729_BUTTONS_ART, button->name);
    const Canvas &background = p.at(button->background), &dark = p.at(button->lamp),
                 &lit = p.at(button->lamp + 1);
    EXPECT_TRUE(testing::samePixels(background, dark));
    // Both labels' boxes, clipped to the button, over every image.
    for (const char* name : {"QT_K729_Gen2Btn", "QT_K729_BattBtn"}) {
        const auto& label = buttons::findButton(name)->label;
        const int w = std::min(label.box.w, button->size.w - label.position.x);
        for (const Canvas* c : {&dark, &lit})
            EXPECT_TRUE(allBlack(*c, label.position.x, label.position.y, w, label.box.h)) << name;
    }
    EXPECT_TRUE(allBlack(dark, 0, 0, button->size.w, 6)); // above the label, too
    // The lamp window below the label: grey when dark, green when lit.
    const int cx = button->size.w / 2, cy = 31;
    const Rgb off = dark.at(cx, cy), on = lit.at(cx, cy);
    EXPECT_TRUE(std::max({off.r, off.g, off.b}) - std::min({off.r, off.g, off.b}) <= 10 &&
                off.r > 40)
        << int(off.r) << " " << int(off.g) << " " << int(off.b);
    EXPECT_TRUE(on.g > 200 && on.g > on.r && on.g > on.b) << int(on.g);
    EXPECT_GT(testing::differingPixels(dark, lit), 100);
}

TEST_F(ArtTools, StarterGlowsBrightGreenInItsFirstImageAndDarkInItsSecond) {
    const auto* button = buttons::findButton("QT_K729_Start2_Btn");
    const auto p = draw(K729_BUTTONS_ART, button->name);
    EXPECT_TRUE(allBlack(p.at(button->background), 0, 0, button->size.w, button->size.h));
    const Canvas &bright = p.at(button->lamp), &dark = p.at(button->lamp + 1);
    const Rgb b = bright.at(button->size.w / 2, button->size.h / 2);
    const Rgb d = dark.at(button->size.w / 2, button->size.h / 2);
    EXPECT_GT(b.g, 200);
    EXPECT_LT(d.g, 128);
    EXPECT_GT(d.g, d.r);
    for (const Canvas* c : {&bright, &dark}) // round: the corners show the panel
        EXPECT_TRUE(allBlack(*c, 0, 0, 3, 3) &&
                    allBlack(*c, button->size.w - 3, button->size.h - 3, 3, 3));
}

TEST_F(ArtTools, LightBackgroundIsTheUnlitPlate) {
    for (const auto& light : lights::kLights) {
        const auto p = draw(K729_LIGHTS_ART, light.name);
        const Canvas &background = p.at(lights::kBackground), &unlit = p.at(lights::kLamp),
                     &lit = p.at(lights::kLamp + 1);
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

// The masks open the same disc; the rose's adds its ring and nothing else.
TEST_F(ArtTools, HsiMasksOpenTheSameDiscWithinItsBounds) {
    using namespace hsi;
    const auto p = draw(K729_HSI_ART, kName);
    const Canvas &rose = p.at(kRoseMask.id), &pointer = p.at(kPointerMask.id),
                 &bar = p.at(kBarMask.id);
    EXPECT_TRUE(testing::samePixels(pointer, bar));
    int left = pointer.width(), right = -1, top = pointer.height(), bottom = -1, ring = 0;
    for (int y = 0; y < pointer.height(); ++y)
        for (int x = 0; x < pointer.width(); ++x) {
            const Rgb c = pointer.at(x, y);
            ASSERT_TRUE(c == kMaskWindow || c == kTransparent) << x << "," << y;
            if (rose.at(x, y) != c) {
                ++ring;
                EXPECT_EQ(c, kMaskWindow) << "the ring lies inside the disc: " << x << "," << y;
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
    // The course pointer's dots: white, 15 or 16 pixels apart, the middle one
    // on the pointer's centre.
    const Canvas& course = p.at(kCoursePointer.id);
    std::vector<int> dots;
    for (int x = 0; x < course.width(); ++x)
        if (course.at(x, 77) == Rgb{236, 236, 236} && course.at(x - 1, 77) != Rgb{236, 236, 236})
            dots.push_back(x);
    ASSERT_EQ(dots.size(), 5u);
    for (std::size_t i = 1; i < dots.size(); ++i) {
        EXPECT_GE(dots[i] - dots[i - 1], 15);
        EXPECT_LE(dots[i] - dots[i - 1], 16);
    }
}

TEST_F(ArtTools, CourseSelectorIconImagesAreItsFace) {
    using namespace course_selector;
    draw(K729_COURSE_SELECTOR_ART, kName);
    const auto folder = dir() / kName;
    const auto face = readFile(folder / (std::to_string(kFace) + ".bmp"));
    EXPECT_EQ(readFile(folder / (std::to_string(kIcon) + ".bmp")), face);
    EXPECT_EQ(readFile(folder / (std::to_string(kIcon + 1) + ".bmp")), face);
}

// 2 pixels a degree: the horizon on row 270, a long bar every 10 degrees from
// row 90 (+90) to row 450 (-90), sky above and ground below.
TEST_F(ArtTools, StandbyTapeIsLaidOutAtTwoPixelsPerDegree) {
    using namespace standby;
    const auto p = draw(K729_STANDBY_ART, kName);
    const Canvas& tape = p.at(kTape.id);
    const int mid = tape.width() / 2;
    const Rgb white{240, 240, 240};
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
    const auto p = draw(K729_ND_DATA_ART, nd_data::kGaugeName);
    ASSERT_EQ(p.size(), 1u);
    const Canvas& background = p.at(nd_data::kBackground);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x) {
            const Rgb expected = y == 0 && x >= 2 && x <= 34 ? Rgb{1, 1, 1} : kTransparent;
            EXPECT_EQ(background.at(x, y), expected) << x << "," << y;
        }
}

TEST_F(ArtTools, CommandLineRefusesBadArgumentsAndUnknownGauges) {
    const auto out = (dir() / "out").string();
    for (const char* tool : {K729_BUTTONS_ART, K729_LIGHTS_ART, K729_HSI_ART, K729_STANDBY_ART,
                             K729_COURSE_SELECTOR_ART, K729_ND_DATA_ART}) {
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
}

} // namespace
} // namespace k729::art
