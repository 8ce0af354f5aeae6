// The renderer's own sampling of turned pictures against cairo's: for
// pictures, turns, shifts and targets of every kind, the pixels it draws
// must be cairo's to the bit, through a window or without one, onto a clear
// target or one already drawn on. A difference of one in one channel fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "../src/turned.h"
#include "k729render/render.h"

namespace k729::render::detail {
namespace {

using Image = Surface;

struct PatternDestroy {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDestroy>;

std::vector<std::uint32_t> pixels(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * w,
                    cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s),
                    4 * static_cast<std::size_t>(w));
    return out;
}

// An ARGB32 (or A8) image filled by `pixel(x, y)`.
template <class PixelOf> Image image(cairo_format_t format, int w, int h, PixelOf pixel) {
    Image s(cairo_image_surface_create(format, w, h));
    cairo_surface_flush(s.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* row =
                cairo_image_surface_get_data(s.get()) + y * cairo_image_surface_get_stride(s.get());
            if (format == CAIRO_FORMAT_A8) {
                row[x] = static_cast<unsigned char>(pixel(x, y));
            } else {
                const std::uint32_t v = pixel(x, y);
                std::memcpy(row + 4 * x, &v, 4);
            }
        }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// A premultiplied pixel: transparent, opaque, or part way.
std::uint32_t anyPixel(std::mt19937& random) {
    const int kind = static_cast<int>(random() % 4);
    if (kind == 0) return 0;
    const std::uint32_t a = kind == 3 ? random() % 256 : 255;
    auto channel = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(random() % (a + 1)); };
    return a << 24 | channel() << 16 | channel() << 8 | channel();
}

struct Case {
    int pictureW, pictureH, targetW, targetH;
    cairo_matrix_t toTarget; // the picture's pixels onto the target's
    bool clearTarget, windowed;
};

// Turns away from the quarters (cairo's near-quarter ways are its own), a
// shift that may put the picture partly or wholly off the target, and now
// and then a zoom in or out, which changes how cairo pads its reach.
Case anyCase(std::mt19937& random) {
    auto between = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    Case c{};
    c.pictureW = 1 + static_cast<int>(random() % 40);
    c.pictureH = 1 + static_cast<int>(random() % 40);
    c.targetW = 1 + static_cast<int>(random() % 64);
    c.targetH = 1 + static_cast<int>(random() % 64);
    double degrees = between(0, 360);
    while (std::fabs(std::remainder(degrees, 90.0)) < 0.5)
        degrees = between(0, 360);
    const double r = degrees * std::numbers::pi / 180.0;
    const double zoom = random() % 4 == 0 ? between(0.4, 2.5) : 1.0;
    const double xx = zoom * std::cos(r), yx = zoom * std::sin(r);
    // The picture's middle somewhere on the target or a little off it.
    const double mx = between(-15, c.targetW + 15), my = between(-15, c.targetH + 15);
    const double cx = c.pictureW / 2.0, cy = c.pictureH / 2.0;
    cairo_matrix_init(&c.toTarget, xx, yx, -yx, xx, mx - (xx * cx - yx * cy),
                      my - (yx * cx + xx * cy));
    c.clearTarget = random() % 2 == 0;
    c.windowed = random() % 2 == 0;
    return c;
}

TEST(TurnedPictures, AreSampledAsCairoSamplesThem) {
    std::mt19937 random(729);
    int drawn = 0;
    for (int n = 0; n < 3000; ++n) {
        const Case c = anyCase(random);
        const Image picture = image(CAIRO_FORMAT_ARGB32, c.pictureW, c.pictureH,
                                    [&](int, int) { return anyPixel(random); });
        // The same target twice: clear, or drawn on already.
        const std::uint32_t ground = anyPixel(random);
        std::vector<std::uint32_t> start(static_cast<std::size_t>(c.targetW) * c.targetH);
        for (std::uint32_t& v : start)
            v = random() % 3 ? ground : anyPixel(random);
        auto target = [&] {
            if (c.clearTarget)
                return Image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.targetW, c.targetH));
            return image(CAIRO_FORMAT_ARGB32, c.targetW, c.targetH, [&](int x, int y) {
                return start[static_cast<std::size_t>(y) * c.targetW + x];
            });
        };
        const Image window = image(CAIRO_FORMAT_A8, c.targetW, c.targetH, [&](int, int) {
            return !c.windowed || random() % 5 != 0 ? 0xFF : 0;
        });

        // Cairo: the picture's pattern through the window, as the renderer asks it.
        const Image expected = target();
        cairo_matrix_t toPicture = c.toTarget;
        ASSERT_EQ(cairo_matrix_invert(&toPicture), CAIRO_STATUS_SUCCESS);
        {
            const Context cr(cairo_create(expected.get()));
            const Pattern pattern(cairo_pattern_create_for_surface(picture.get()));
            cairo_pattern_set_matrix(pattern.get(), &toPicture);
            cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
            cairo_set_source(cr.get(), pattern.get());
            cairo_mask_surface(cr.get(), window.get(), 0, 0);
        }

        const Image actual = target();
        const auto sampling =
            turnedSampling(toPicture, c.pictureW, c.pictureH, c.targetW, c.targetH);
        ASSERT_TRUE(sampling) << "case " << n;
        cairo_surface_flush(actual.get());
        auto view = [](cairo_surface_t* s) {
            return Pixels{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                          cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
        };
        const Box& a = sampling->area;
        for (int y = a.y; y < a.y + a.h; ++y)
            paintTurnedSpan(*sampling, view(picture.get()), view(actual.get()), y, a.x, a.x + a.w,
                            cairo_image_surface_get_data(window.get()) +
                                y * cairo_image_surface_get_stride(window.get()) + a.x);
        cairo_surface_mark_dirty(actual.get());
        drawn += a.w > 0 && a.h > 0;
        ASSERT_EQ(pixels(actual.get()), pixels(expected.get()))
            << "case " << n << ": picture " << c.pictureW << "x" << c.pictureH << ", target "
            << c.targetW << "x" << c.targetH << ", matrix " << c.toTarget.xx << " " << c.toTarget.yx
            << " " << c.toTarget.xy << " " << c.toTarget.yy << " " << c.toTarget.x0 << " "
            << c.toTarget.y0;
    }
    // Most cases reach the target: the sweep is not of empty areas.
    EXPECT_GT(drawn, 2000);
}

// Where cairo takes a way of its own, the sampler declines and leaves the
// drawing to it: turns within a fraction of a degree of a quarter (sampled
// nearest or uncorrected), numbers beyond pixman's, matrices that are not
// finite, and an area whose samples all fall within one picture pixel
// (cairo draws that pixel's colour, unfiltered).
TEST(TurnedPictures, LeaveCairosOwnWaysToCairo) {
    auto turn = [](double degrees, double x0, double y0, double zoom = 1.0) {
        const double r = degrees * std::numbers::pi / 180.0;
        cairo_matrix_t m;
        cairo_matrix_init(&m, zoom * std::cos(r), zoom * std::sin(r), -zoom * std::sin(r),
                          zoom * std::cos(r), x0, y0);
        return m;
    };
    // A turn of a 1x1 picture about the middle of a 1x1 target's pixel.
    const double r = 0.5 * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    cairo_matrix_t onePixel;
    cairo_matrix_init(&onePixel, c, s, -s, c, 0.5 - 0.5 * (c - s), 0.5 - 0.5 * (s + c));
    const struct {
        const char* what;
        cairo_matrix_t toPicture;
        int picture, target; // sides
        bool sampled;
    } cases[] = {
        {"a turn of 30 degrees", turn(30, 3, 4), 20, 50, true},
        {"a tenth of a degree past a quarter", turn(90.1, 3, 4), 20, 50, false},
        {"a tenth of a degree short of none", turn(-0.1, 3, 4), 20, 50, false},
        {"half a degree past a half turn", turn(180.5, 3, 4), 20, 50, true},
        {"shrunk beyond pixman's numbers", turn(30, 3, 4, 40000), 20, 50, false},
        {"moved beyond them", turn(30, 1e9, 4), 20, 50, false},
        {"not finite", turn(30, NAN, 4), 20, 50, false},
        {"one pixel's samples within one pixel", onePixel, 1, 1, false},
        {"the same turn onto two pixels", onePixel, 1, 2, true},
    };
    for (const auto& t : cases)
        EXPECT_EQ(turnedSampling(t.toPicture, t.picture, t.picture, t.target, t.target).has_value(),
                  t.sampled)
            << t.what;
}

} // namespace
} // namespace k729::render::detail
