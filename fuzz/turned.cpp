// The renderer's sampling of turned pictures against cairo's own: a
// picture, a matrix (a turn, zoom and shift, or any six numbers), a target
// and a window from the input. Wherever the sampler takes the drawing on,
// its pixels must be cairo's to the bit; where it declines, cairo draws.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "turned.h"

using namespace k729::render::detail;

namespace {

// The input read front to back; zeros once it runs out.
struct Input {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    double number() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t{byte()} << (8 * i);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // A premultiplied pixel: no channel above its alpha.
    std::uint32_t pixel() {
        const std::uint32_t a = byte();
        auto channel = [&] { return a == 0 ? 0u : byte() % (a + 1); };
        return a << 24 | channel() << 16 | channel() << 8 | channel();
    }
};

struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Image = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

Image argb(int w, int h, const std::vector<std::uint32_t>& pixels) {
    Image s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_flush(s.get());
    for (int y = 0; y < h; ++y)
        std::memcpy(
            cairo_image_surface_get_data(s.get()) + y * cairo_image_surface_get_stride(s.get()),
            pixels.data() + static_cast<std::size_t>(y) * w, 4 * static_cast<std::size_t>(w));
    cairo_surface_mark_dirty(s.get());
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint8_t mode = in.byte();
    const int pw = 1 + in.byte() % 48, ph = 1 + in.byte() % 48;
    const int tw = 1 + in.byte() % 64, th = 1 + in.byte() % 64;
    cairo_matrix_t toPicture;
    if (mode & 1) {
        double v[6];
        for (double& d : v)
            d = in.number();
        cairo_matrix_init(&toPicture, v[0], v[1], v[2], v[3], v[4], v[5]);
    } else {
        // A turn of any angle, a zoom of 1/8 to 8 and a shift in 1/64 pixels.
        const double degrees = in.word() * 360.0 / 65536.0;
        const double zoom = std::exp2((in.byte() - 128) / 42.0);
        const double r = degrees * M_PI / 180.0;
        cairo_matrix_t toTarget;
        cairo_matrix_init(&toTarget, zoom * std::cos(r), zoom * std::sin(r), -zoom * std::sin(r),
                          zoom * std::cos(r), static_cast<std::int16_t>(in.word()) / 64.0,
                          static_cast<std::int16_t>(in.word()) / 64.0);
        toPicture = toTarget;
        if (cairo_matrix_invert(&toPicture) != CAIRO_STATUS_SUCCESS) return 0;
    }
    const std::optional<TurnedSampling> sampling = turnedSampling(toPicture, pw, ph, tw, th);
    if (!sampling) return 0; // cairo's own way

    std::vector<std::uint32_t> picture(static_cast<std::size_t>(pw) * ph);
    for (std::uint32_t& p : picture)
        p = in.pixel();
    const bool clear = mode & 2, windowed = mode & 4;
    std::vector<std::uint32_t> ground(static_cast<std::size_t>(tw) * th);
    if (!clear)
        for (std::uint32_t& p : ground)
            p = in.pixel();
    std::vector<std::uint8_t> window(static_cast<std::size_t>(tw) * th, 0xFF);
    if (windowed)
        for (std::uint8_t& b : window)
            b = in.byte() & 1 ? 0xFF : 0;

    const Image source = argb(pw, ph, picture);
    Image mask(cairo_image_surface_create(CAIRO_FORMAT_A8, tw, th));
    cairo_surface_flush(mask.get());
    for (int y = 0; y < th; ++y)
        std::memcpy(cairo_image_surface_get_data(mask.get()) +
                        y * cairo_image_surface_get_stride(mask.get()),
                    window.data() + static_cast<std::size_t>(y) * tw, static_cast<std::size_t>(tw));
    cairo_surface_mark_dirty(mask.get());

    // Cairo: a fresh target when clear, as the renderer's layer starts.
    const Image expected = clear ? Image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th))
                                 : argb(tw, th, ground);
    cairo_t* cr = cairo_create(expected.get());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source.get());
    cairo_pattern_set_matrix(pattern, &toPicture);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, pattern);
    cairo_mask_surface(cr, mask.get(), 0, 0);
    const cairo_status_t status = cairo_status(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) std::abort(); // the sampler took on what cairo cannot draw

    const Image actual = argb(tw, th, ground);
    cairo_surface_flush(actual.get());
    auto view = [](cairo_surface_t* s) {
        return Pixels{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                      cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
    };
    const k729::Box& a = sampling->area;
    for (int y = a.y; y < a.y + a.h; ++y)
        paintTurnedSpan(*sampling, view(source.get()), view(actual.get()), y, a.x, a.x + a.w,
                        window.data() + static_cast<std::size_t>(y) * tw + a.x);
    cairo_surface_flush(expected.get());
    for (int y = 0; y < th; ++y)
        if (std::memcmp(cairo_image_surface_get_data(expected.get()) +
                            y * cairo_image_surface_get_stride(expected.get()),
                        cairo_image_surface_get_data(actual.get()) +
                            y * cairo_image_surface_get_stride(actual.get()),
                        4 * static_cast<std::size_t>(tw)) != 0)
            std::abort(); // a pixel that is not cairo's
    return 0;
}
