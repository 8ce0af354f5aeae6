// The encoder against cairo's own PNG writer: whatever the picture, a reader
// must decode the same colour type and the same pixels from both files.
#include "k729render/png.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "k729render/render.h"

namespace k729::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

Bytes cairoPng(cairo_surface_t* surface) {
    Bytes png;
    EXPECT_EQ(cairo_surface_write_to_png_stream(surface, append, &png), CAIRO_STATUS_SUCCESS);
    return png;
}

Bytes ourPng(cairo_surface_t* surface) {
    host::ErrorOr<Bytes> png = encodePng(surface);
    EXPECT_FALSE(png.isError()) << png.error().message;
    return png.isError() ? Bytes{} : png.release();
}

// What a reader gets: the header, the background colour and the pixels as
// straight 8-bit RGBA.
struct Decoded {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::optional<std::array<std::uint16_t, 3>> background;
    Bytes rgba;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

Decoded decode(const Bytes& png) {
    Decoded d;
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
    EXPECT_EQ(spng_set_png_buffer(ctx.get(), png.data(), png.size()), 0);
    spng_ihdr ihdr{};
    EXPECT_EQ(spng_get_ihdr(ctx.get(), &ihdr), 0);
    std::size_t size = 0;
    EXPECT_EQ(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), 0);
    d.rgba.resize(size);
    EXPECT_EQ(spng_decode_image(ctx.get(), d.rgba.data(), size, SPNG_FMT_RGBA8, 0), 0);
    d.width = ihdr.width, d.height = ihdr.height;
    d.bitDepth = ihdr.bit_depth, d.colourType = ihdr.color_type,
    d.interlace = ihdr.interlace_method;
    if (spng_bkgd bkgd{}; spng_get_bkgd(ctx.get(), &bkgd) == 0)
        d.background = {{bkgd.red, bkgd.green, bkgd.blue}};
    return d;
}

// Both files decode alike, and the copy taken for another thread encodes to
// the same file as the surface.
void expectSameAsCairo(cairo_surface_t* surface, const std::string& what) {
    SCOPED_TRACE(what);
    const Bytes ours = ourPng(surface);
    const Decoded fromCairo = decode(cairoPng(surface));
    const Decoded fromUs = decode(ours);
    EXPECT_EQ(fromUs.colourType, fromCairo.colourType);
    EXPECT_EQ(fromUs.background, fromCairo.background);
    EXPECT_TRUE(fromUs == fromCairo);

    host::ErrorOr<ImagePixels> copy = ImagePixels::copyOf(surface);
    ASSERT_FALSE(copy.isError()) << copy.error().message;
    host::ErrorOr<Bytes> fromCopy = encodePng(copy.value());
    ASSERT_FALSE(fromCopy.isError()) << fromCopy.error().message;
    EXPECT_TRUE(fromCopy.value() == ours);
}

Surface image(cairo_format_t format, int width, int height) {
    Surface s(cairo_image_surface_create(format, width, height));
    EXPECT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS);
    return s;
}

// Writes raw 32-bit pixels, as cairo keeps them, through `value(x, y)`.
template <class Value> void fill(cairo_surface_t* s, Value value) {
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            const std::uint32_t v = value(x, y);
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, &v, 4);
        }
    cairo_surface_mark_dirty(s);
}

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

TEST(PngEncoder, UnpremultipliesEveryColourAndAlphaAsCairoDoes) {
    // Row = alpha, column = colour, each channel a different colour value;
    // colours above their alpha (not validly premultiplied) included.
    Surface s = image(CAIRO_FORMAT_ARGB32, 256, 256);
    fill(s.get(), [](int x, int y) {
        const auto c = static_cast<std::uint32_t>(x);
        return argb(static_cast<std::uint32_t>(y), c, (c + 85) & 0xFF, (c + 170) & 0xFF);
    });
    expectSameAsCairo(s.get(), "every alpha and colour");
}

TEST(PngEncoder, ChoosesTheColourTypeAsCairoDoes) {
    std::mt19937 random(729);
    auto any = [&] { return static_cast<std::uint32_t>(random()); };
    struct Case {
        const char* what;
        cairo_format_t format;
        std::uint32_t (*alpha)(int x, int y); // alpha of each pixel; premultiplied colours follow
    };
    const Case cases[] = {
        {"opaque ARGB32 is RGB", CAIRO_FORMAT_ARGB32, [](int, int) { return 255u; }},
        {"one transparent pixel makes RGBA", CAIRO_FORMAT_ARGB32,
         [](int x, int y) { return x == 5 && y == 3 ? 0u : 255u; }},
        {"one translucent pixel makes RGBA", CAIRO_FORMAT_ARGB32,
         [](int x, int y) { return x == 40 && y == 20 ? 128u : 255u; }},
        {"random alpha", CAIRO_FORMAT_ARGB32,
         [](int x, int y) { return static_cast<std::uint32_t>(x * 7 + y * 13) & 0xFF; }},
        {"RGB24 ignores the unused byte", CAIRO_FORMAT_RGB24,
         [](int x, int y) { return static_cast<std::uint32_t>(x + y) & 0xFF; }},
    };
    for (const Case& c : cases) {
        // An odd width: rows end in stride padding.
        Surface s = image(c.format, 41, 21);
        fill(s.get(), [&](int x, int y) {
            const std::uint32_t a = c.alpha(x, y);
            const std::uint32_t top = c.format == CAIRO_FORMAT_RGB24 ? 255 : a;
            auto channel = [&] { return top == 0 ? 0u : any() % (top + 1); };
            return argb(a, channel(), channel(), channel());
        });
        expectSameAsCairo(s.get(), c.what);
    }
}

TEST(PngEncoder, DrawnPicturesAndTheGoldenOnes) {
    Surface drawn = image(CAIRO_FORMAT_ARGB32, 97, 61);
    cairo_t* cr = cairo_create(drawn.get());
    cairo_set_source_rgba(cr, 0.2, 0.7, 0.4, 0.6);
    cairo_arc(cr, 40, 30, 25, 0, 6.3);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.9, 0.1, 0.3, 0.35);
    cairo_set_line_width(cr, 7);
    cairo_move_to(cr, 0, 60);
    cairo_line_to(cr, 96, 3);
    cairo_stroke(cr);
    cairo_destroy(cr);
    expectSameAsCairo(drawn.get(), "antialiased shapes");

    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(K729_GOLDEN_DIR)) {
        if (entry.path().extension() != ".png") continue;
        Surface golden(cairo_image_surface_create_from_png(entry.path().c_str()));
        ASSERT_EQ(cairo_surface_status(golden.get()), CAIRO_STATUS_SUCCESS) << entry.path();
        expectSameAsCairo(golden.get(), entry.path().filename().string());
        ++pictures;
    }
    EXPECT_GT(pictures, 0) << "no golden pictures in " << K729_GOLDEN_DIR;
}

TEST(PngEncoder, OtherFormatsAreCairosOwnFiles) {
    Surface s = image(CAIRO_FORMAT_A8, 13, 7);
    cairo_t* cr = cairo_create(s.get());
    cairo_paint_with_alpha(cr, 0.4);
    cairo_destroy(cr);
    EXPECT_TRUE(ourPng(s.get()) == cairoPng(s.get()));
}

TEST(PngEncoder, RefusesWhatIsNoPicture) {
    Surface empty = image(CAIRO_FORMAT_ARGB32, 0, 5);
    Surface broken(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 5));
    Surface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    struct Case {
        const char* what;
        cairo_surface_t* surface;
        const char* message;
    };
    const Case cases[] = {
        {"null", nullptr, "no picture"},
        {"error surface", broken.get(), "invalid value"},
        {"not an image", recording.get(), "no image surface"},
        {"no pixels", empty.get(), "0x5 pixels"},
    };
    for (const Case& c : cases) {
        host::ErrorOr<Bytes> png = encodePng(c.surface);
        ASSERT_TRUE(png.isError()) << c.what;
        EXPECT_NE(png.error().message.find(c.message), std::string::npos)
            << c.what << ": " << png.error().message;
        EXPECT_EQ(ImagePixels::copyOf(c.surface).isError(), c.surface != empty.get()) << c.what;
    }

    ImagePixels shortRows{CAIRO_FORMAT_ARGB32, 10, 2, 36, Bytes(72)};
    ImagePixels missingRows{CAIRO_FORMAT_ARGB32, 10, 2, 40, Bytes(79)};
    EXPECT_TRUE(encodePng(shortRows).isError());
    EXPECT_TRUE(encodePng(missingRows).isError());
}

} // namespace
} // namespace k729::render
