// Each kind of element drawn on a small gauge made here, checked pixel by
// pixel (see support.h for how pictures are written as text).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "k729render/session_view.h"
#include "support.h"

namespace k729::render {
namespace {

using testing::art;
using testing::grid;
using testing::Pixel;
using testing::pixelAt;
using testing::pixelsOf;
using testing::render;
using Grid = std::vector<std::string>;

// Values no element can place, passed in as results and as ends of ranges.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An Element of the given kind, id and position; the two remaining pointers are null and the
// centre defaults to (0, 0).
Element base(ElementKind kind, std::int32_t id, Point at, Point centre = {0, 0}) {
    return elementBase(kind, id, at, nullptr, nullptr, centre);
}

// The element with the result its kind takes, made of up to three values.
DrawItem item(const Element& e, double v0 = 0, double v1 = 0, double v2 = 0) {
    // Each kind takes its own result type: needles and icons one value, strings text, sliders and
    // moving images two offsets, sprites three values; other kinds keep the result as constructed.
    core::ElementResult result;
    switch (e.kind) {
    case ElementKind::Needle:
    case ElementKind::Icon:
        result = core::ValueResult{v0};
        break;
    case ElementKind::StringElement:
        result = core::TextResult{v0, {}};
        break;
    case ElementKind::Slider:
    case ElementKind::MovingImage:
        result = core::OffsetResult{v0, v1};
        break;
    case ElementKind::Sprite:
        result = core::SpriteResult{v0, v1, v2};
        break;
    default:
        break;
    }
    // The renderer only reads the record.
    return DrawItem{const_cast<Element*>(&e), nullptr, 0, result};
}

// A w x h grid of '.' with `text` at (x, y).
Grid at(int w, int h, int x, int y, const std::string& text) {
    // h rows of w dots with text written over row y from column x; e.g. at(8, 6, 2, 2, "AB") has
    // "..AB...." as its third row.
    Grid g(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    g[static_cast<std::size_t>(y)].replace(static_cast<std::size_t>(x), text.size(), text);
    return g;
}

// The 4 × 3 picture 1 lies under the 2 × 2 picture 2 at (1, 1), whose B pixels land at (1, 1) and
// (2, 2); its black pixels let A show through, and column 4 and row 3 of the 5 × 4 gauge stay
// empty.
TEST(StaticImage, DrawsInOrderWithPureBlackTransparent) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"AAAA", "AAAA", "AAAA"}));
    bitmaps.add(2, art({"B.", ".B"}));
    const StaticImage under{base(ElementKind::StaticImage, 1, {0, 0})};
    const StaticImage over{base(ElementKind::StaticImage, 2, {1, 1})};
    // Black shows what is beneath; nothing beneath the gauge's pictures.
    EXPECT_EQ(grid(render({item(under.base), item(over.base)}, bitmaps, 5, 4).surface.get()),
              (Grid{"AAAA.", "ABAA.", "AABA.", "....."}));
    // Later elements are drawn above earlier ones.
    EXPECT_EQ(grid(render({item(over.base), item(under.base)}, bitmaps, 5, 4).surface.get()),
              (Grid{"AAAA.", "AAAA.", "AAAA.", "....."}));
}

// Colours one step from black in each channel stay opaque with their exact values; only
// kTransparent gets alpha 0.
TEST(StaticImage, OnlyPureBlackIsTransparentNotAColourOneStepFromIt) {
    PictureMap bitmaps;
    Picture near{4, 1, {}, {}};
    near.pixels = {Rgb{1, 0, 0}, Rgb{0, 1, 0}, Rgb{0, 0, 1}, kTransparent};
    bitmaps.add(1, near);
    const StaticImage image{base(ElementKind::StaticImage, 1, {0, 0})};
    const Rendering r = render({item(image.base)}, bitmaps, 4, 1);
    EXPECT_EQ(pixelAt(r.surface.get(), 0, 0), (Pixel{1, 0, 0, 255}));
    EXPECT_EQ(pixelAt(r.surface.get(), 1, 0), (Pixel{0, 1, 0, 255}));
    EXPECT_EQ(pixelAt(r.surface.get(), 2, 0), (Pixel{0, 0, 1, 255}));
    EXPECT_EQ(pixelAt(r.surface.get(), 3, 0).a, 0);
}

TEST(HiddenFlag, SkipsTheElementButNotItsChildren) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"AAA", "AAA"}));
    bitmaps.add(2, art({"BBB"}));
    bitmaps.add(3, art({"C"}));
    const StaticImage root{base(ElementKind::StaticImage, 1, {0, 0})};
    StaticImage hidden{base(ElementKind::StaticImage, 2, {0, 0})};
    const StaticImage child{base(ElementKind::StaticImage, 3, {1, 1})};
    setHidden(hidden.base, true);
    const std::vector<DrawItem> items = {item(root.base), item(hidden.base), item(child.base)};
    for (bool night : {false, true}) {
        DrawOptions options;
        options.night = night;
        options.nightBrightness = 1.0;
        EXPECT_EQ(grid(render(items, bitmaps, 3, 2, options).surface.get()), (Grid{"AAA", "ACA"}))
            << "night " << night;
    }
    // Shown again, the BBB row covers the root's top row and the child still draws over it.
    setHidden(hidden.base, false);
    EXPECT_EQ(grid(render(items, bitmaps, 3, 2).surface.get()), (Grid{"BBB", "ACA"}));
}

// Image 0 is bitmap 20 and image 1 is bitmap 21; only exactly 1 selects image 1, so 1 + 1e-15, a
// double distinct from 1, still shows image 0, as do NaN and infinity.
TEST(Icon, ShowsImageOneOnlyForExactlyOne) {
    PictureMap bitmaps;
    bitmaps.add(20, art({"A"}));
    bitmaps.add(21, art({"B"}));
    const Icon icon{.base = base(ElementKind::Icon, 20, {0, 0}),
                    .sourceVar = {},
                    .switchMode = kIconSwitchMode,
                    .imageCount = kIconImageCount,
                    .callback = nullptr};
    const struct {
        double value;
        char shown;
    } cases[] = {{0, 'A'},  {1, 'B'},    {0.5, 'A'},  {2, 'A'},
                 {-1, 'A'}, {kNaN, 'A'}, {kInf, 'A'}, {1 + 1e-15, 'A'}};
    for (const auto& c : cases)
        EXPECT_EQ(grid(render({item(icon.base, c.value)}, bitmaps, 1, 1).surface.get()),
                  Grid{std::string(1, c.shown)})
            << c.value;

    // Without image 1 the icon keeps image 0, and says so.
    PictureMap single;
    single.add(20, art({"A"}));
    // Value 1 asks for image 1, bitmap 21, which this map lacks.
    Rendering r = render({item(icon.base, 1)}, single, 1, 1);
    EXPECT_EQ(grid(r.surface.get()), Grid{"A"});
    EXPECT_EQ(
        r.report.problems,
        std::vector<std::string>{"element 0 (Icon): bitmap 21 is missing; image 0 shows instead"});
    // An icon of one image has no image 1 to miss.
    Icon one = icon;
    // With one image, value 1 has no second image to look for, so nothing is reported.
    one.imageCount = 1;
    r = render({item(one.base, 1)}, single, 1, 1);
    EXPECT_EQ(grid(r.surface.get()), Grid{"A"});
    EXPECT_EQ(r.report.problems, std::vector<std::string>{});
}

// Image 1, a mask, is the bitmap id plus one: past the largest id there is
// none, and the id does not wrap around to the smallest.
TEST(BitmapIds, OnePastTheLargestIdIsMissingNotTheSmallest) {
    // Image 1 of kLast would be id kLast + 1; the message shows 2147483648, and kFirst's B picture
    // must not be drawn in its place.
    constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kFirst = std::numeric_limits<std::int32_t>::min();
    PictureMap bitmaps;
    bitmaps.add(kLast, art({"AA", "AA"}));
    bitmaps.add(kFirst, art({"+B", "B+"}));
    const Icon icon{.base = base(ElementKind::Icon, kLast, {0, 0}),
                    .sourceVar = {},
                    .switchMode = kIconSwitchMode,
                    .imageCount = kIconImageCount,
                    .callback = nullptr};
    const Sprite sprite{.base = base(ElementKind::Sprite, kLast, {0, 0}, {1, 1})};
    const struct {
        const char* what;
        const Element& element;
        std::string problem;
        int reach; // of the gauge's extent: the sprite's unmasked texture sweeps a circle
    } cases[] = {
        {"icon", icon.base, "element 0 (Icon): bitmap 2147483648 is missing; image 0 shows instead",
         2},
        {"sprite", sprite.base,
         "element 0 (Sprite): mask bitmap 2147483648 is missing; the texture is drawn "
         "unclipped",
         3},
    };
    for (const auto& c : cases) {
        Rendering r = render({item(c.element, 1)}, bitmaps, 2, 2);
        // Both kinds fall back to the AA picture whatever image 1 would have been.
        EXPECT_EQ(grid(r.surface.get()), (Grid{"AA", "AA"})) << c.what;
        EXPECT_EQ(r.report.problems, std::vector<std::string>{c.problem}) << c.what;
        const std::vector<DrawItem> items{item(c.element)};
        const Extent extent = gaugeExtent(items, bitmaps);
        // The icon reaches only its 2 × 2 picture; the sprite reaches 3 as its texture, turning
        // about (1, 1), can land beyond its own box.
        EXPECT_EQ(std::make_pair(extent.w, extent.h), std::make_pair(c.reach, c.reach)) << c.what;
    }
}

// Position (2, 2); x moves by value × 2 and y by value × -1, rounded to whole pixels: (-1, -2)
// moves by (-2, +2) to (0, 4), and 1.25 × 2 = 2.5 rounds to 3, giving column 5.
TEST(Slider, MovesByValueTimesScaleInWholePixels) {
    PictureMap bitmaps;
    bitmaps.add(5, art({"AB"}));
    const Slider slider{.base = base(ElementKind::Slider, 5, {2, 2}),
                        .sourceVarX = {},
                        .scaleX = 2.0,
                        .sourceVarY = {},
                        .scaleY = -1.0,
                        .callbackX = nullptr,
                        .callbackY = nullptr};
    const struct {
        double x, y;
        Grid expected;
    } cases[] = {
        {0, 0, at(8, 6, 2, 2, "AB")},    {1, 0, at(8, 6, 4, 2, "AB")},
        {0, 1, at(8, 6, 2, 1, "AB")},    {-1, -2, at(8, 6, 0, 4, "AB")},
        {0.3, 0, at(8, 6, 3, 2, "AB")},  // 0.6 pixels round to 1
        {0.2, 0, at(8, 6, 2, 2, "AB")},  // 0.4 to 0
        {1.25, 0, at(8, 6, 5, 2, "AB")}, // halves round away from zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid(render({item(slider.base, c.x, c.y)}, bitmaps, 8, 6).surface.get()),
                  c.expected)
            << c.x << ", " << c.y;
}

TEST(MovingImage, ShowsThePartOfThePictureTheValueSelects) {
    PictureMap bitmaps;
    // The mask: a 2x2 window, a fixed symbol, a pixel where nothing shows.
    bitmaps.add(31, art({"++S", "++."}));
    // 6 rows behind a 2-row window give a travel of 4 rows: y maps linearly from min..max onto
    // 0..4, so 50 of 0..100 gives offset 2, rows c and d.
    bitmaps.add(30, art({"aaa", "bbb", "ccc", "ddd", "eee", "fff"}));
    auto image = [](double minY, double maxY) {
        return MovingImage{.base = base(ElementKind::MovingImage, 30, {1, 1}),
                           .sourceVarX = {},
                           .minX = 0,
                           .maxX = 10,
                           .sourceVarY = {},
                           .minY = minY,
                           .maxY = maxY,
                           .callbackX = nullptr,
                           .callbackY = nullptr};
    };
    // The window sits at the element's position (1, 1), two columns wide, with the symbol S beside
    // its top row.
    auto rows = [](char top, char bottom) {
        return Grid{".....", std::string(".") + top + top + "S.",
                    std::string(".") + bottom + bottom + "..", "....."};
    };
    const struct {
        double minY, maxY, y;
        Grid expected;
    } cases[] = {
        {0, 100, 0, rows('a', 'b')},   // min: the top of the picture
        {0, 100, 100, rows('e', 'f')}, // max: the bottom
        {0, 100, 50, rows('c', 'd')},  // half of the 4-pixel travel
        {0, 100, 25, rows('b', 'c')},
        {0, 100, 150, rows('e', 'f')}, // held beyond the ends
        {0, 100, -10, rows('a', 'b')},
        {100, 0, 100, rows('a', 'b')}, // a reversed axis: min is still the top
        {100, 0, 0, rows('e', 'f')},
        {5, 5, 7, rows('a', 'b')},       // no range: the min end
        {kNaN, 100, 50, rows('a', 'b')}, // an end that is no number: no range either
        {0, kInf, 50, rows('a', 'b')},
        {-kInf, 0, 50, rows('a', 'b')},
    };
    for (const auto& c : cases) {
        const MovingImage e = image(c.minY, c.maxY);
        // x: the picture is as wide as the mask, so it cannot move sideways.
        EXPECT_EQ(grid(render({item(e.base, 10, c.y)}, bitmaps, 5, 4).surface.get()), c.expected)
            << c.minY << ".." << c.maxY << " at " << c.y;
    }
}

// A 4-wide picture behind a 2-wide window travels 2 columns over x 0..2: x = 1 shifts by 1 to show
// "bc", and x beyond either end holds there; minY = maxY gives no vertical range.
TEST(MovingImage, MovesSidewaysTheSameWay) {
    PictureMap bitmaps;
    bitmaps.add(31, art({"++"}));
    bitmaps.add(30, art({"abcd"}));
    const MovingImage image{.base = base(ElementKind::MovingImage, 30, {0, 0}),
                            .sourceVarX = {},
                            .minX = 0,
                            .maxX = 2,
                            .sourceVarY = {},
                            .minY = 0,
                            .maxY = 0,
                            .callbackX = nullptr,
                            .callbackY = nullptr};
    const struct {
        double x;
        const char* shown;
    } cases[] = {{0, "ab"}, {1, "bc"}, {2, "cd"}, {9, "cd"}, {-9, "ab"}};
    for (const auto& c : cases)
        EXPECT_EQ(grid(render({item(image.base, c.x)}, bitmaps, 2, 1).surface.get()), Grid{c.shown})
            << c.x;
}

// The sprite's mask frame (6x6 at (1, 1)) inside the 7x7 gauge.
Grid framed(const Grid& inner) {
    // Adds one row of dots above and one dot before each row, placing the 6 × 6 mask frame at (1,
    // 1) in the 7 × 7 gauge.
    Grid g{"......."};
    for (const std::string& row : inner)
        g.push_back("." + row);
    return g;
}

// The pivot is position + centre = (4, 4), so at rest the 2 × 2 texture's middle lies on it,
// covering mask columns and rows 2–3; the mask's '.' at (5, 5) is the only pixel outside the
// window.
TEST(Sprite, ShiftsInTheTexturesFrameThenTurnsCounterClockwise) {
    PictureMap bitmaps;
    bitmaps.add(11, art({"S+++++", "++++++", "++++++", "++++++", "++++++", "+++++."}));
    bitmaps.add(10, art({"AB", "CD"}));
    const struct {
        const char* what;
        double x, y, rot, scaleX, scaleRot;
        Grid expected; // in the mask's frame
    } cases[] = {
        {"at rest: the middle on the centre",
         0,
         0,
         0,
         1,
         90,
         {"S.....", "......", "..AB..", "..CD..", "......", "......"}},
        {"a quarter turn",
         0,
         0,
         1,
         1,
         90,
         {"S.....", "......", "..BD..", "..AC..", "......", "......"}},
        {"a half turn",
         0,
         0,
         2,
         1,
         90,
         {"S.....", "......", "..DC..", "..BA..", "......", "......"}},
        {"a negative turn is clockwise",
         0,
         0,
         -1,
         1,
         90,
         {"S.....", "......", "..CA..", "..DB..", "......", "......"}},
        {"five quarters equal one",
         0,
         0,
         5,
         1,
         90,
         {"S.....", "......", "..BD..", "..AC..", "......", "......"}},
        {"degrees are rot times scaleRot",
         0,
         0,
         2,
         1,
         45,
         {"S.....", "......", "..BD..", "..AC..", "......", "......"}},
        {"shift along x",
         2,
         0,
         0,
         1,
         90,
         {"S.....", "......", "....AB", "....CD", "......", "......"}},
        {"shift is value times scaleX",
         1,
         0,
         0,
         2,
         90,
         {"S.....", "......", "....AB", "....CD", "......", "......"}},
        {"x shift, then turned: it moves up",
         2,
         0,
         1,
         1,
         90,
         {"S.BD..", "..AC..", "......", "......", "......", "......"}},
        {"y shift, then turned: it moves right",
         0,
         1,
         1,
         1,
         90,
         {"S.....", "......", "...BD.", "...AC.", "......", "......"}},
        {"the mask clips",
         2,
         2,
         0,
         1,
         90,
         {"S.....", "......", "......", "......", "....AB", "....C."}},
        {"symbols are drawn over the texture",
         -2,
         -2,
         0,
         1,
         90,
         {"SB....", "CD....", "......", "......", "......", "......"}},
    };
    for (const auto& c : cases) {
        // scaleY and textureScale stay 1, so only scaleX and scaleRot vary between cases.
        const Sprite sprite{.base = base(ElementKind::Sprite, 10, {1, 1}, {3, 3}),
                            .sourceVarX = {},
                            .scaleX = c.scaleX,
                            .sourceVarY = {},
                            .scaleY = 1.0,
                            .sourceVarRot = {},
                            .scaleRot = c.scaleRot,
                            .textureScale = {1, 1},
                            .callbackX = nullptr,
                            .callbackY = nullptr,
                            .callbackRot = nullptr};
        Rendering r = render({item(sprite.base, c.x, c.y, c.rot)}, bitmaps, 7, 7);
        EXPECT_EQ(grid(r.surface.get()), framed(c.expected)) << c.what;
        // With mask 11 present, no case has anything to report.
        EXPECT_TRUE(r.report.problems.empty()) << c.what;
    }
}

// Bitmap 11 is absent, so the texture draws around the pivot (1, 1) without clipping, and this is
// reported.
TEST(Sprite, WithoutAMaskTheTextureIsUnclipped) {
    PictureMap bitmaps;
    bitmaps.add(10, art({"AB", "CD"}));
    const Sprite sprite{.base = base(ElementKind::Sprite, 10, {0, 0}, {1, 1})};
    Rendering r = render({item(sprite.base)}, bitmaps, 2, 2);
    EXPECT_EQ(grid(r.surface.get()), (Grid{"AB", "CD"}));
    EXPECT_EQ(r.report.problems,
              std::vector<std::string>{
                  "element 0 (Sprite): mask bitmap 11 is missing; the texture is drawn unclipped"});
}

// A picture as cairo paints it: ARGB32, pure black transparent.
Surface surfaceOf(const Picture& picture) {
    // Transparent pixels become 0 and every other colour becomes opaque 0xFFRRGGBB, with flush and
    // mark_dirty around the direct writes.
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height));
    cairo_surface_flush(surface.get());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            const std::uint32_t v = c == kTransparent ? 0u
                                                      : 0xFF000000u | std::uint32_t{c.r} << 16 |
                                                            std::uint32_t{c.g} << 8 | c.b;
            std::memcpy(cairo_image_surface_get_data(surface.get()) +
                            y * cairo_image_surface_get_stride(surface.get()) + 4 * x,
                        &v, 4);
        }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// The sprite's texture at (shift, shift, rot), turned as render.h describes
// and painted whole, as cairo paints it, on a side x side gauge.
Surface wholePaint(const Sprite& sprite, const Picture& texture, double shift, double rot,
                   int side) {
    const Surface textureSurface = surfaceOf(texture);
    // The pivot: the element's position plus its centre.
    const double px = sprite.base.position.x + sprite.base.centre.x;
    const double py = sprite.base.position.y + sprite.base.centre.y;
    // Offset of the texture's top left from the pivot before turning: shift × scale minus half the
    // texture, so at shift 0 a 40 × 30 texture gets (-20, -15) and its middle sits on the pivot.
    const double dx = shift * sprite.scaleX - texture.width / 2.0;
    const double dy = shift * sprite.scaleY - texture.height / 2.0;
    // Degrees are rot × scaleRot, reduced modulo 360 before conversion to radians.
    const double radians = std::fmod(rot * sprite.scaleRot, 360.0) * std::numbers::pi / 180.0;
    const double c = std::cos(radians), si = std::sin(radians);
    cairo_matrix_t m;
    // Maps texture coordinates to the gauge as x' = c·x + s·y + tx, y' = -s·x + c·y + ty, with
    // (tx, ty) the pivot plus the turned offset; positive angles turn counter-clockwise on a
    // y-down screen, e.g. (1, 0) goes to (c, -s).
    cairo_matrix_init(&m, c, -si, si, c, px + c * dx + si * dy, py - si * dx + c * dy);
    Surface painted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
    const Context cr(cairo_create(painted.get()));
    cairo_transform(cr.get(), &m);
    cairo_set_source_surface(cr.get(), textureSurface.get(), 0, 0);
    // Bilinear sampling, which the renderer's output must match byte for byte.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr.get());
    return painted;
}

// A turned texture through a window that covers the gauge is drawn only
// where its ink can land; the picture must still be, byte for byte, the
// texture turned and painted whole as cairo paints it. Ink in two small
// islands far from the pivot, at turns and shifts of every kind.
TEST(Sprite, ATurnedTextureIsSampledAsAWholePaintOfIt) {
    // The texture is 40 × 30 with ink only in two islands near its right edge, far from its
    // middle, which lands on the pivot (24, 24); mask 11 is a full 48 × 48 window.
    constexpr int kSide = 48;
    std::vector<std::string> rows(30, std::string(40, '.'));
    rows[4].replace(31, 3, "ABC");
    rows[5].replace(30, 5, "DEFGH");
    rows[6].replace(32, 2, "IJ");
    rows[25].replace(36, 2, "KL");
    PictureMap bitmaps;
    bitmaps.add(10, art(rows));
    bitmaps.add(11, art(std::vector<std::string>(kSide, std::string(kSide, '+'))));
    Sprite sprite{.base = base(ElementKind::Sprite, 10, {0, 0}, {24, 24})};
    sprite.scaleX = 0.37;
    // A negative scale moves y the opposite way from the shift value.
    sprite.scaleY = -0.61;
    sprite.scaleRot = 1.0;
    const Picture& texture = *bitmaps.find(10);
    // 33 angles from -7.5 to 354.1 in steps of 11.3, each at four shifts, 132 renders; ASSERT
    // stops at the first one that differs.
    for (double rot = -7.5; rot < 360; rot += 11.3)
        for (double shift : {0.0, 3.3, -17.0, -80.0}) {
            const Surface expected = wholePaint(sprite, texture, shift, rot, kSide);
            const Rendering r =
                render({item(sprite.base, shift, shift, rot)}, bitmaps, kSide, kSide);
            ASSERT_EQ(pixelsOf(r.surface.get()), pixelsOf(expected.get()))
                << "turned " << rot << " shifted " << shift;
        }
}

// Through a window that leaves part of the gauge out, or has a hole, a
// turned texture is the whole paint of it cut to the window; without a mask
// it is the whole paint.
TEST(Sprite, ATurnedTextureThroughAWindowIsTheWholePaintCutToIt) {
    constexpr int kSide = 48;
    // A 14 × 9 texture of mixed letters, each from (3x + 5y) mod 26.
    std::vector<std::string> rows(9, std::string(14, 'A'));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 14; ++x)
            rows[y][x] = static_cast<char>('A' + (x * 3 + y * 5) % 26);
    rows[4].replace(3, 4, "...."); // black inside the texture stays transparent
    auto window = [](int w, int h) { return std::vector<std::string>(h, std::string(w, '+')); };
    std::vector<std::string> holed = window(kSide, kSide);
    // An 9 × 8 hole of dots at columns 18–26, rows 20–27 of the full window.
    for (int y = 20; y < 28; ++y)
        holed[y].replace(18, 9, std::string(9, '.'));
    const struct {
        const char* what;
        Point position;
        std::vector<std::string> mask; // none: no mask
    } cases[] = {
        {"narrower than the gauge", {0, 0}, window(40, kSide)},
        {"shorter than the gauge", {0, 0}, window(kSide, 37)},
        {"right of the gauge's left edge", {5, 0}, window(kSide - 5, kSide)},
        {"below its top edge", {0, 3}, window(kSide, kSide - 3)},
        {"with a hole", {0, 0}, holed},
        {"no mask", {0, 0}, {}},
    };
    for (const auto& c : cases) {
        PictureMap bitmaps;
        bitmaps.add(10, art(rows));
        if (!c.mask.empty()) bitmaps.add(11, art(c.mask));
        // The pivot in the middle of the gauge wherever the mask is.
        Sprite sprite{.base = base(ElementKind::Sprite, 10, c.position,
                                   {24 - c.position.x, 24 - c.position.y})};
        sprite.scaleX = 1.0;
        sprite.scaleY = 0.5;
        sprite.scaleRot = 1.0;
        for (double rot : {30.0, -75.5, 200.25})
            for (double shift : {0.0, 9.0}) {
                const Surface whole = wholePaint(sprite, *bitmaps.find(10), shift, rot, kSide);
                std::vector<std::uint32_t> expected = pixelsOf(whole.get());
                for (int y = 0; y < kSide; ++y)
                    for (int x = 0; x < kSide; ++x) {
                        // Gauge pixels are checked in the mask's own coordinates; anything outside
                        // the mask or on its '.' pixels is expected to be 0.
                        const int mx = x - c.position.x, my = y - c.position.y;
                        const bool shown =
                            c.mask.empty() ||
                            (mx >= 0 && my >= 0 && my < static_cast<int>(c.mask.size()) &&
                             mx < static_cast<int>(c.mask[0].size()) && c.mask[my][mx] == '+');
                        if (!shown) expected[static_cast<std::size_t>(y * kSide + x)] = 0;
                    }
                const Rendering r =
                    render({item(sprite.base, shift, shift, rot)}, bitmaps, kSide, kSide);
                ASSERT_EQ(pixelsOf(r.surface.get()), expected)
                    << c.what << ": turned " << rot << " shifted " << shift;
                // Only the maskless case has something to report: its missing mask.
                EXPECT_EQ(r.report.problems.size(), c.mask.empty() ? 1u : 0u) << c.what;
            }
    }
}

// A mask with no window shows nothing of what moves behind it, only its
// symbols; a texture all of black draws nothing.
TEST(Masks, WithoutAWindowOnlyTheSymbolsShow) {
    PictureMap bitmaps;
    bitmaps.add(10, art({"AB", "CD"}));
    // Mask 11 has no '+' pixels, only the symbols S and T; mask 21 is a full window for the
    // all-black texture 20.
    bitmaps.add(11, art({"....", ".S..", "...T"}));
    bitmaps.add(20, art({"..", ".."}));
    bitmaps.add(21, art({"++++", "++++", "++++"}));
    const Sprite sprite{.base = base(ElementKind::Sprite, 10, {0, 0}, {2, 1}),
                        .scaleX = 1,
                        .scaleY = 1,
                        .scaleRot = 1};
    const Sprite black{.base = base(ElementKind::Sprite, 20, {0, 0}, {2, 1}),
                       .scaleX = 1,
                       .scaleY = 1,
                       .scaleRot = 1};
    // Picture 10, so it also uses mask 11.
    const MovingImage moving{.base = base(ElementKind::MovingImage, 10, {0, 0}),
                             .minX = 0,
                             .maxX = 1,
                             .minY = 0,
                             .maxY = 1};
    const struct {
        const char* what;
        const Element& element;
        double rot;
        Grid expected;
    } cases[] = {
        {"a sprite", sprite.base, 0, {"....", ".S..", "...T"}},
        {"a turned sprite", sprite.base, 33, {"....", ".S..", "...T"}},
        {"a moving image", moving.base, 0, {"....", ".S..", "...T"}},
        {"a black texture", black.base, 0, {"....", "....", "...."}},
        {"a turned black texture", black.base, 33, {"....", "....", "...."}},
    };
    for (const auto& c : cases) {
        Rendering r = render({item(c.element, 0, 0, c.rot)}, bitmaps, 4, 3);
        EXPECT_EQ(grid(r.surface.get()), c.expected) << c.what;
        EXPECT_EQ(r.report.problems, std::vector<std::string>{}) << c.what;
    }
}

Needle needleOf(Point position, Point centre, const NonlinearityPoint* table, std::uint32_t count) {
    // Always bitmap 40; the table and its count are passed through unchanged.
    return Needle{.base = base(ElementKind::Needle, 40, position, centre),
                  .sourceVar = {},
                  .nonlinearity = table,
                  .pointCount = count,
                  .callback = nullptr};
}

TEST(Needle, PivotsOnItsPositionAndClampsToTheTablesEnds) {
    PictureMap bitmaps;
    bitmaps.add(40, art({"ABCD", "EFGH"}));
    // Unsorted: right, left, up, down from the position (4, 4).
    const NonlinearityPoint table[] = {
        {8, 4, 0.0, 0}, {0, 4, 2.0, 0}, {4, 0, 3.0, 0}, {4, 8, 1.0, 0}};
    // The picture's point (0, 1) sits on the position, so at rest the 4 × 2 picture spans columns
    // 4–7 and rows 3–4.
    const Needle needle = needleOf({4, 4}, {0, 1}, table, 4);
    const Grid right{".........", ".........", ".........", "....ABCD.", "....EFGH.",
                     ".........", ".........", ".........", "........."};
    const Grid down{".........", ".........", ".........", ".........", "...EA....",
                    "...FB....", "...GC....", "...HD....", "........."};
    const Grid left{".........", ".........", ".........", "HGFE.....", "DCBA.....",
                    ".........", ".........", ".........", "........."};
    const Grid up{"...DH....", "...CG....", "...BF....", "...AE....", ".........",
                  ".........", ".........", ".........", "........."};
    const struct {
        double value;
        const Grid& expected;
    } cases[] = {{0, right}, {1, down}, {2, left}, {3, up}, {-1, right}, {50, up}};
    for (const auto& c : cases)
        EXPECT_EQ(grid(render({item(needle.base, c.value)}, bitmaps, 9, 9).surface.get()),
                  c.expected)
            << c.value;
}

// The direction a long needle points in, from the middle of what it drew.
double measuredDirection(const Needle& needle, const BitmapSource& bitmaps, double value) {
    // The alpha-weighted centre of the drawn pixels, measured from the gauge's middle (20, 20)
    // using pixel centres, then turned into screen degrees with y down.
    Rendering r = render({item(needle.base, value)}, bitmaps, 41, 41);
    double sx = 0, sy = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            const double a = pixelAt(r.surface.get(), x, y).a;
            sx += a * (x + 0.5 - 20);
            sy += a * (y + 0.5 - 20);
        }
    return std::atan2(sy, sx) * 180 / std::numbers::pi;
}

double angleDifference(double a, double b) {
    // Folds the difference into -180..180 and returns its size; e.g. 179 and -179 differ by 358,
    // folded to -2, so 2.
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::fabs(d);
}

TEST(Needle, InterpolatesTheAngleBetweenNeighbouringPoints) {
    PictureMap bitmaps;
    bitmaps.add(40, art({"AAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAA"}));
    // Unsorted, with a point whose value is not a number (ignored).
    const NonlinearityPoint table[] = {{20, 40, 50, 0}, {40, 20, 0, 0},  {0, 0, kNaN, 0},
                                       {0, 20, 100, 0}, {20, 0, 150, 0}, {40, 0, 200, 0}};
    const Needle needle = needleOf({20, 20}, {0, 1}, table, 6);
    const struct {
        double value, degrees; // screen degrees, y down
    } cases[] = {
        {-5, 0},      {0, 0},      {25, 45},   {50, 90},
        {75, 135},    {125, -135}, // 180 to -90 goes the short way, through 225
        {175, -67.5}, {200, -45},  {1e6, -45}, {kNaN, 0},
        {kInf, 0},    {-kInf, 0},  {1e300, 0}, // at rest: value 0
    };
    for (const auto& c : cases)
        EXPECT_LT(angleDifference(measuredDirection(needle, bitmaps, c.value), c.degrees), 1.5)
            << c.value;

    // Points half a turn apart: the difference counts as +180.
    const NonlinearityPoint half[] = {{40, 20, 0, 0}, {0, 20, 100, 0}};
    // Right at 0 and left at 100: value 50 is expected to point down (90°), not up.
    EXPECT_LT(
        angleDifference(measuredDirection(needleOf({20, 20}, {0, 1}, half, 2), bitmaps, 50), 90),
        1.5);
    // Up-left to down-left: the short way, through left.
    const NonlinearityPoint acrossLeft[] = {{0, 0, 0, 0}, {0, 40, 100, 0}};
    for (const auto& [value, degrees] : {std::pair{25.0, -157.5}, {50.0, 180.0}, {75.0, 157.5}})
        EXPECT_LT(angleDifference(
                      measuredDirection(needleOf({20, 20}, {0, 1}, acrossLeft, 2), bitmaps, value),
                      degrees),
                  1.5)
            << value;
    // No table: along +x.
    EXPECT_LT(
        angleDifference(measuredDirection(needleOf({20, 20}, {0, 1}, nullptr, 9), bitmaps, 50), 0),
        1.5);
}

TEST(Values, UnusableValuesDrawTheElementAtRest) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"AB", "CD"}));
    bitmaps.add(2, art({"EF", "GH"}));
    bitmaps.add(11, art({"++++", "++++", "++++", "++++"}));
    bitmaps.add(10, art({"AB", "CD"}));
    bitmaps.add(31, art({"++", "++"}));
    bitmaps.add(30, art({"AB", "CD", "EF", "GH"}));
    bitmaps.add(40, art({"ABCD", "EFGH"}));
    const NonlinearityPoint table[] = {{9, 4, 0, 0}, {4, 9, 1, 0}};
    const Slider slider{.base = base(ElementKind::Slider, 1, {3, 3}), .scaleX = 1, .scaleY = 1};
    const Slider hugeScale{
        .base = base(ElementKind::Slider, 1, {3, 3}), .scaleX = 1e300, .scaleY = kNaN};
    const Sprite sprite{.base = base(ElementKind::Sprite, 10, {2, 2}, {2, 2}),
                        .scaleX = 1,
                        .scaleY = 1,
                        .scaleRot = 90};
    const Sprite hugeTurn{.base = base(ElementKind::Sprite, 10, {2, 2}, {2, 2}),
                          .scaleX = 1,
                          .scaleY = 1,
                          .scaleRot = 1e300};
    const Sprite infiniteTurn{.base = base(ElementKind::Sprite, 10, {2, 2}, {2, 2}),
                              .scaleX = 1,
                              .scaleY = 1,
                              .scaleRot = kInf};
    const MovingImage moving{.base = base(ElementKind::MovingImage, 30, {2, 2}),
                             .minX = -1,
                             .maxX = 1,
                             .minY = -1,
                             .maxY = 1};
    const Needle needle = needleOf({4, 4}, {0, 1}, table, 2);
    const Icon icon{.base = base(ElementKind::Icon, 1, {1, 1})};

    const struct {
        const char* what;
        const Element& element;
    } elements[] = {{"slider", slider.base},
                    {"slider with huge scales", hugeScale.base},
                    {"sprite", sprite.base},
                    {"sprite with a huge turn scale", hugeTurn.base},
                    {"sprite with an infinite turn scale", infiniteTurn.base},
                    {"moving image", moving.base},
                    {"needle", needle.base},
                    {"icon", icon.base}};
    for (const auto& e : elements) {
        // The element drawn with all results 0, against which every unusable value is compared.
        const auto rest = pixelsOf(render({item(e.element)}, bitmaps, 10, 10).surface.get());
        // NaN, both infinities and very large values must each draw exactly the resting picture
        // and report nothing.
        for (double bad : {kNaN, kInf, -kInf, 1e300, -1e300, 2e9}) {
            Rendering r = render({item(e.element, bad, bad, bad)}, bitmaps, 10, 10);
            EXPECT_EQ(pixelsOf(r.surface.get()), rest) << e.what << " at " << bad;
            EXPECT_EQ(r.report.problems, std::vector<std::string>{}) << e.what;
        }
        // A result of another kind's type, or none: at rest too.
        for (const core::ElementResult& other :
             {core::ElementResult{core::NoResult{}}, core::ElementResult{core::TextResult{5, "x"}},
              core::ElementResult{core::SpriteResult{3, 3, 1}}}) {
            const DrawItem mismatched{const_cast<Element*>(&e.element), nullptr, 0, other};
            Rendering r = render({mismatched}, bitmaps, 10, 10);
            // A result of the element's own type, such as SpriteResult for the sprite, is a real
            // value and is not compared.
            if (other.index() != item(e.element).result.index()) {
                EXPECT_EQ(pixelsOf(r.surface.get()), rest)
                    << e.what << " given result " << other.index();
            }
        }
    }
    // The huge scales alone, with an ordinary value.
    EXPECT_EQ(pixelsOf(render({item(hugeScale.base, 1, 1)}, bitmaps, 10, 10).surface.get()),
              pixelsOf(render({item(hugeScale.base)}, bitmaps, 10, 10).surface.get()));
    EXPECT_EQ(pixelsOf(render({item(hugeTurn.base, 0, 0, 1)}, bitmaps, 10, 10).surface.get()),
              pixelsOf(render({item(hugeTurn.base)}, bitmaps, 10, 10).surface.get()));
}

TEST(Night, DimsElementsWithoutTheBrightFlag) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"A."}));
    bitmaps.add(2, art({"B"}));
    const StaticImage dark{base(ElementKind::StaticImage, 1, {0, 0})};
    StaticImage bright{base(ElementKind::StaticImage, 2, {2, 0})};
    // Only this element is exempt from night dimming.
    markBright(bright.base);
    // 'A' is 65, so half brightness gives about 32, 50, 100, and the default 0.35 gives 22.75, 35,
    // 70, rounded within 1.
    const Pixel a{'A', 100, 200, 255}, b{'B', 100, 200, 255}, none{0, 0, 0, 0};
    const struct {
        bool night;
        double brightness;
        Pixel dimmed;
    } cases[] = {
        {false, 0.5, a},
        {true, 0.5, {'A' / 2, 50, 100, 255}},
        {true, 0.0, {0, 0, 0, 255}},     // still covers what is beneath
        {true, kNaN, {23, 35, 70, 255}}, // the default, 0.35
    };
    for (const auto& c : cases) {
        DrawOptions options;
        options.night = c.night;
        options.nightBrightness = c.brightness;
        Rendering r = render({item(dark.base), item(bright.base)}, bitmaps, 3, 1, options);
        const Pixel got = pixelAt(r.surface.get(), 0, 0);
        EXPECT_NEAR(got.r, c.dimmed.r, 1) << c.night << " " << c.brightness;
        EXPECT_NEAR(got.g, c.dimmed.g, 1) << c.night << " " << c.brightness;
        EXPECT_NEAR(got.b, c.dimmed.b, 1) << c.night << " " << c.brightness;
        EXPECT_EQ(got.a, 255);
        EXPECT_EQ(pixelAt(r.surface.get(), 1, 0), none) << "transparent stays transparent";
        EXPECT_EQ(pixelAt(r.surface.get(), 2, 0), b) << "bright elements are not dimmed";
    }
}

TEST(Output, ScalesWholePixelsOverTheBackground) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"AB", "C."}));
    const StaticImage image{base(ElementKind::StaticImage, 1, {0, 0})};
    DrawOptions options;
    // Each gauge pixel becomes 3 × 3 output pixels, so the 2 × 2 picture fills 6 × 6; its
    // transparent pixel shows the blue background.
    options.scale = 3;
    options.background = {0, 0, 1, 1};
    Rendering r = renderGauge(std::vector{item(image.base)}, bitmaps, options);
    ASSERT_EQ(cairo_image_surface_get_width(r.surface.get()), 6);
    ASSERT_EQ(cairo_image_surface_get_height(r.surface.get()), 6);
    const Pixel blue{0, 0, 255, 255};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Maps each output pixel back to its picture pixel; e.g. (4, 1) gives 0 × 2 + 1 = 1,
            // 'B'.
            const char expected = "ABC."[(y / 3) * 2 + x / 3];
            const Pixel got = pixelAt(r.surface.get(), x, y);
            if (expected == '.') {
                EXPECT_EQ(got, blue) << x << "," << y;
            } else {
                EXPECT_EQ(testing::charOf(got), expected) << x << "," << y;
            }
        }
}

TEST(Output, DrawsOntoASurfaceAtAnOffsetAndLeavesTheRest) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"A.", "BC"}));
    const StaticImage image{base(ElementKind::StaticImage, 1, {0, 0})};
    Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
    {
        const Context cr(cairo_create(target.get()));
        // The target is filled with Z first, so every pixel left alone remains Z.
        const Rgb z = testing::colourOf('Z');
        cairo_set_source_rgb(cr.get(), z.r / 255.0, z.g / 255.0, z.b / 255.0);
        cairo_paint(cr.get());
    }
    DrawOptions options;
    options.scale = 2;
    const std::vector items{item(image.base)};
    // The origin (3, 2) is in the target's pixels, not scaled: the 2 × 2 picture at scale 2 covers
    // columns 3–6 and rows 2–5, and its transparent pixel leaves the Z beneath.
    DrawReport report = drawGauge(target.get(), items, bitmaps, 3, 2, options);
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(grid(target.get()), (Grid{"ZZZZZZZZ", "ZZZZZZZZ", "ZZZAAZZZ", "ZZZAAZZZ", "ZZZBBCCZ",
                                        "ZZZBBCCZ", "ZZZZZZZZ", "ZZZZZZZZ"}));
}

// Where the gauge cannot be drawn, nothing is, and the report says why.
// A gauge is as large as its background, the first element's picture;
// without one, as its elements reach.
TEST(Output, AGaugesSizeIsItsBackgroundsOrElseItsElementsExtent) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"AAAAA", "AAAAA"}));
    bitmaps.add(2, art({"BBB", "BBB", "BBB", "BBB"}));
    const StaticImage background{base(ElementKind::StaticImage, 1, {0, 0})};
    const StaticImage beyond{base(ElementKind::StaticImage, 2, {4, 1})};
    const StaticImage missing{base(ElementKind::StaticImage, 9, {0, 0})};
    const struct {
        const char* what;
        std::vector<DrawItem> items;
        Extent expected;
    } cases[] = {
        {"the background, though an element reaches beyond it",
         {item(background.base), item(beyond.base)},
         {5, 2}},
        {"no background picture: the extent", {item(missing.base), item(beyond.base)}, {7, 5}},
        {"no element first: the extent", {DrawItem{}, item(beyond.base)}, {7, 5}},
        {"no elements", {}, {0, 0}},
    };
    for (const auto& c : cases) {
        // The 5 × 2 background wins even though the second element reaches 4 + 3 = 7 by 1 + 4 = 5,
        // which is the size when the first item has no picture or no element.
        const Extent size = gaugeSize(c.items, bitmaps);
        EXPECT_EQ(std::make_pair(size.w, size.h), std::make_pair(c.expected.w, c.expected.h))
            << c.what;
    }
    // A null element has no picture size.
    EXPECT_FALSE(rootPictureSize(nullptr, bitmaps));
}

TEST(Output, RefusesATargetOrOriginItCannotDrawOn) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"A"}));
    const StaticImage image{base(ElementKind::StaticImage, 1, {0, 0})};
    const std::vector items{item(image.base)};
    const Surface broken(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 1));
    Surface good(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2));
    constexpr const char* kUnusable = "the target surface is not usable";
    constexpr const char* kNotFinite = "the gauge's origin is not finite";
    const struct {
        const char* what;
        cairo_surface_t* target;
        double x, y;
        std::string problem;
    } cases[] = {
        {"no surface", nullptr, 0, 0, kUnusable},
        {"a surface in error", broken.get(), 0, 0, kUnusable},
        {"x not a number", good.get(), kNaN, 0, kNotFinite},
        {"y infinite", good.get(), 0, -kInf, kNotFinite},
    };
    for (const auto& c : cases) {
        // Each case must report exactly one problem and draw nothing; good stays empty afterwards.
        const DrawReport report = drawGauge(c.target, items, bitmaps, c.x, c.y);
        EXPECT_EQ(report.problems, std::vector<std::string>{c.problem}) << c.what;
    }
    EXPECT_EQ(grid(good.get()), (Grid{"..", ".."}));

    // A gauge too large to hold at its scale.
    DrawOptions huge;
    // 20000 × 2 = 40000 pixels across, wider than cairo allows an image surface to be.
    huge.size = {20000, 1};
    huge.scale = 2;
    EXPECT_EQ(renderGauge(items, bitmaps, huge).report.problems,
              std::vector<std::string>{kUnusable});
}

TEST(Output, ABackgroundColourIsHeldToItsRange) {
    PictureMap bitmaps;
    DrawOptions options;
    options.size = {1, 1};
    const struct {
        Rgba background;
        Pixel expected;
    } cases[] = {
        {{0, 0, 1, 1}, {0, 0, 255, 255}},
        {{2, -1, 0.5, 1}, {255, 0, 128, 255}},
        {{kNaN, kInf, -kInf, kNaN}, {0, 0, 0, 0}},
        {{1, 1, 1, kInf}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        options.background = c.background;
        const Rendering r = renderGauge(std::vector<DrawItem>{}, bitmaps, options);
        EXPECT_EQ(pixelAt(r.surface.get(), 0, 0), c.expected)
            << c.background.r << " " << c.background.g << " " << c.background.b << " "
            << c.background.a;
    }
}

TEST(Output, GaugeExtentCoversTheElementsAtRest) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"AAAA", "AAAA", "AAAA", "AAAA"}));
    bitmaps.add(40, art({"AAAA", "AAAA"}));
    const StaticImage image{base(ElementKind::StaticImage, 1, {2, 3})};
    // A 4 × 2 picture whose point (0, 1) sits on (20, 20): its farthest corner is √17 ≈ 4.12 away,
    // so the circle reaches 24.12, rounded up to 25.
    const Needle needle = needleOf({20, 20}, {0, 1}, nullptr, 0);
    StringElement text{};
    text.base = base(ElementKind::StringElement, kNoBitmap, {30, 1});
    text.boxSize = {5, 2};
    // One beyond the largest coordinate, so it adds nothing to the extent.
    const StaticImage far{base(ElementKind::StaticImage, 1, {kMaxCoordinate + 1, 0})};
    const StaticImage missing{base(ElementKind::StaticImage, 99, {50, 50})};
    // A moving image and a sprite: their masks; an icon: both its images.
    bitmaps.add(31, art({"+++", "+++"}));
    bitmaps.add(20, art({"AA", "AA", "AA"}));
    bitmaps.add(21, art({"BBBBB"}));
    bitmaps.add(50, art(std::vector<std::string>(8, "CCCCCC")));
    // Mask 31 is 3 × 2 at (10, 20), giving 13 × 22.
    const MovingImage moving{.base = base(ElementKind::MovingImage, 30, {10, 20})};
    const MovingImage movingUnmasked{.base = base(ElementKind::MovingImage, 40, {60, 60})};
    // Images 20 (2 × 3) and 21 (5 × 1) at (3, 4): the widest gives 8, the tallest 7.
    const Icon icon{.base = base(ElementKind::Icon, 20, {3, 4})};
    const Icon noImages{.base = base(ElementKind::Icon, 70, {9, 9})};
    // Its mask, 31 at 3 × 2 from (2, 3), gives 5 × 5, however far the pivot (42, 43) lies.
    const Sprite sprite{.base = base(ElementKind::Sprite, 30, {2, 3}, {40, 40})};
    // The 6 × 8 texture about (11, 11) has a half-diagonal of √(9 + 16) = 5, so the circle it
    // sweeps reaches 16.
    const Sprite unmasked{.base = base(ElementKind::Sprite, 50, {10, 10}, {1, 1})};
    const Sprite noTexture{.base = base(ElementKind::Sprite, 80, {60, 60})};
    const Needle noPicture{.base = base(ElementKind::Needle, 90, {60, 60})};
    Element odd = base(ElementKind::StaticImage, 1, {0, 0});
    odd.kind = static_cast<ElementKind>(42);
    const StaticImage farCentre{base(ElementKind::StaticImage, 1, {0, 0}, {0, kMaxCoordinate + 1})};
    const struct {
        const char* what;
        std::vector<DrawItem> items;
        Extent expected;
    } cases[] = {
        {"nothing", {}, {0, 0}},
        {"a picture", {item(image.base)}, {6, 7}},
        {"a needle sweeps a circle", {item(needle.base)}, {25, 25}}, // radius 4.12
        {"a text box", {item(text.base)}, {35, 3}},
        {"all", {item(image.base), item(needle.base), item(text.base)}, {35, 25}},
        {"out of range or missing", {item(far.base), item(missing.base)}, {0, 0}},
        {"a moving image: its mask", {item(moving.base)}, {13, 22}},
        {"an icon: the larger of its images", {item(icon.base)}, {8, 7}},
        {"an icon without images: its position", {item(noImages.base)}, {9, 9}},
        {"a sprite: its mask, not where the texture turns", {item(sprite.base)}, {5, 5}},
        {"a sprite without a mask: the circle its texture sweeps", {item(unmasked.base)}, {16, 16}},
        {"missing pictures, an unknown kind, no element, a centre out of range",
         {item(movingUnmasked.base), item(noTexture.base), item(noPicture.base), item(odd),
          DrawItem{}, item(farCentre.base)},
         {0, 0}},
    };
    for (const auto& c : cases) {
        const Extent got = gaugeExtent(c.items, bitmaps);
        EXPECT_EQ(got.w, c.expected.w) << c.what;
        EXPECT_EQ(got.h, c.expected.h) << c.what;
    }
    // A size given in one direction only is no size: the elements' extent is taken.
    for (Extent size : {Extent{40, 0}, Extent{0, 40}, Extent{-1, 40}}) {
        DrawOptions options;
        // A size with a zero or negative side is ignored, and the 6 × 7 extent of the picture at
        // (2, 3) is used.
        options.size = size;
        const Rendering r = renderGauge(std::vector{item(image.base)}, bitmaps, options);
        EXPECT_EQ(cairo_image_surface_get_width(r.surface.get()), 6) << size.w << "x" << size.h;
        EXPECT_EQ(cairo_image_surface_get_height(r.surface.get()), 7) << size.w << "x" << size.h;
    }
}

TEST(Output, ReportsWhatCannotBeDrawn) {
    PictureMap bitmaps;
    const StaticImage missing{base(ElementKind::StaticImage, 99, {0, 0})};
    Element odd = base(ElementKind::StaticImage, 1, {0, 0});
    odd.kind = static_cast<ElementKind>(42);
    const StaticImage far{base(ElementKind::StaticImage, 1, {0, -kMaxCoordinate - 1})};
    const Needle farCentre{.base = base(ElementKind::Needle, 1, {0, 0}, {kMaxCoordinate + 1, 0})};
    const Slider slider{.base = base(ElementKind::Slider, 98, {0, 0})};
    const MovingImage moving{.base = base(ElementKind::MovingImage, 60, {0, 0})};
    const Sprite sprite{.base = base(ElementKind::Sprite, 62, {0, 0})};
    const Needle needle{.base = base(ElementKind::Needle, 64, {0, 0})};
    const MovingImage maskOnly{.base = base(ElementKind::MovingImage, 66, {0, 0})};
    const Icon icon{.base = base(ElementKind::Icon, 68, {0, 0})};
    // Registers bitmap 98 as present but not drawable, with this reason.
    bitmaps.addUndrawable(98, "its colour table is cut short");
    bitmaps.add(67, art({"SS", "SS"}));
    const std::vector<DrawItem> items = {
        item(missing.base),   item(odd),           DrawItem{},
        item(far.base),       item(missing.base),  item(slider.base),
        item(moving.base),    item(sprite.base),   item(needle.base),
        item(farCentre.base), item(maskOnly.base), item(icon.base)};
    // Problems are listed in item order, one or more per item, and the 2 × 2 gauge stays empty.
    Rendering r = render(items, bitmaps, 2, 2);
    EXPECT_EQ(r.report.problems,
              (std::vector<std::string>{
                  "element 0 (StaticImage): bitmap 99 is missing",
                  "element 1 (unknown kind): kind 42 is not drawable",
                  "item 2 has no element",
                  "element 3 (StaticImage): position or centre beyond the drawable range",
                  "element 4 (StaticImage): bitmap 99 is missing",
                  "element 5 (Slider): bitmap 98 cannot be drawn: its colour table is cut short",
                  "element 6 (MovingImage): bitmap 60 is missing",
                  "element 6 (MovingImage): bitmap 61 is missing",
                  // Without its texture, a sprite's mask is not looked for.
                  "element 7 (Sprite): bitmap 62 is missing",
                  "element 8 (Needle): bitmap 64 is missing",
                  "element 9 (Needle): position or centre beyond the drawable range",
                  // Not even the mask's symbols without the picture.
                  "element 10 (MovingImage): bitmap 66 is missing",
                  "element 11 (Icon): bitmap 68 is missing",
              }));
    EXPECT_EQ(grid(r.surface.get()), (Grid{"..", ".."}));
}

TEST(Output, WritesAPngWithAlpha) {
    PictureMap bitmaps;
    bitmaps.add(1, art({"A.", "BC"}));
    const StaticImage image{base(ElementKind::StaticImage, 1, {0, 0})};
    Rendering r = render({item(image.base)}, bitmaps, 2, 2);
    // Under the test's temporary directory, and removed once it has been read back.
    const std::string path = ::testing::TempDir() + "render_test_output.png";
    const ErrorOr<void> written = writePng(r.surface.get(), path);
    ASSERT_FALSE(written.isError()) << written.error().message;
    Surface back(cairo_image_surface_create_from_png(path.c_str()));
    ASSERT_EQ(cairo_surface_status(back.get()), CAIRO_STATUS_SUCCESS);
    // Cairo's own reader must get back exactly the rendered pixels, transparent ones included.
    EXPECT_EQ(pixelsOf(back.get()), pixelsOf(r.surface.get()));
    std::remove(path.c_str());

    const ErrorOr<void> refused = writePng(r.surface.get(), "/nonexistent/folder/out.png");
    ASSERT_TRUE(refused.isError());
    EXPECT_NE(refused.error().message.find("cannot write /nonexistent/folder/out.png"),
              std::string::npos)
        << refused.error().message;

    // A picture of no pixels is no PNG file: none is written.
    const Surface empty(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
    // The path no longer exists here, so finding no file below shows a refused picture writes
    // nothing.
    const ErrorOr<void> nothing = writePng(empty.get(), path);
    ASSERT_TRUE(nothing.isError());
    EXPECT_EQ(nothing.error().message,
              "cannot write " + path + ": PNG encoding: the picture is 0x0 pixels");
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(file, nullptr);
    if (file) std::fclose(file);
}

} // namespace
} // namespace k729::render
