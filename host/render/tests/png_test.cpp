// The encoder against cairo's own PNG writer: whatever the picture, a reader
// must decode the same colour type and the same pixels from both files. The
// decoder against cairo's own reader, and on what is no picture.
#include "k729render/png.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "k729render/render.h"

namespace k729::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Cairo's write callback: the closure is the Bytes vector being filled, each chunk is appended in
// the order cairo hands it over, and success is always returned so cairo never abandons the stream
// part way.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The reference file, written by cairo itself into memory; if cairo reports an error, the failure
// is recorded and whatever bytes were collected are still returned.
Bytes cairoPng(cairo_surface_t* surface) {
    Bytes png;
    EXPECT_EQ(cairo_surface_write_to_png_stream(surface, append, &png), CAIRO_STATUS_SUCCESS);
    return png;
}

// The encoder under test; on an error the failure is recorded with its message and an empty vector
// is returned, so the caller's decode fails visibly instead of the test crashing.
Bytes ourPng(cairo_surface_t* surface) {
    ErrorOr<Bytes> png = encodePng(surface);
    EXPECT_FALSE(png.isError()) << png.error().message;
    return png.isError() ? Bytes{} : png.release();
}

// What a reader gets: the header, the background colour and the pixels as
// straight 8-bit RGBA.
struct Decoded {
    // Taken from the IHDR chunk, so two files that decode to the same pixels still differ here if
    // either writer chose another size.
    std::uint32_t width = 0, height = 0;
    // Also from IHDR: a writer that picked RGB where the other picked RGBA, or another depth or
    // interlace, makes the whole comparison fail.
    int bitDepth = 0, colourType = 0, interlace = 0;
    // Empty when spng_get_bkgd reports an error, as it does for a file without a bKGD chunk;
    // otherwise the three 16-bit colour samples.
    std::optional<std::array<std::uint16_t, 3>> background;
    // Always 8-bit RGBA whatever the file holds, 4 bytes a pixel, so pixels from files of
    // different colour types can be compared byte for byte.
    Bytes rgba;
    // The defaulted comparison checks every field together: header, background and pixels.
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Deleter so the unique_ptr frees the spng context on every return path, including after failed
// expectations.
struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Order matters: the buffer is set before the header is read, and the decoded size is asked for
// before the vector is resized and filled; each step's failure is recorded but the later steps
// still run.
Decoded decode(const Bytes& png) {
    Decoded d;
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
    EXPECT_EQ(spng_set_png_buffer(ctx.get(), png.data(), png.size()), 0);
    spng_ihdr ihdr{};
    EXPECT_EQ(spng_get_ihdr(ctx.get(), &ihdr), 0);
    std::size_t size = 0;
    // For RGBA8 this is width × height × 4, e.g. 41 × 21 gives 3444 bytes.
    EXPECT_EQ(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), 0);
    d.rgba.resize(size);
    EXPECT_EQ(spng_decode_image(ctx.get(), d.rgba.data(), size, SPNG_FMT_RGBA8, 0), 0);
    d.width = ihdr.width, d.height = ihdr.height;
    d.bitDepth = ihdr.bit_depth, d.colourType = ihdr.color_type,
    d.interlace = ihdr.interlace_method;
    // Read after the image is decoded; the optional is set only when the call returns 0.
    if (spng_bkgd bkgd{}; spng_get_bkgd(ctx.get(), &bkgd) == 0)
        d.background = {{bkgd.red, bkgd.green, bkgd.blue}};
    return d;
}

// Both files decode alike, and the copy taken for another thread encodes to
// the same file as the surface.
void expectSameAsCairo(cairo_surface_t* surface, const std::string& what) {
    // Labels every failure below with the picture's name, as several pictures run through one
    // test.
    SCOPED_TRACE(what);
    const Bytes ours = ourPng(surface);
    const Decoded fromCairo = decode(cairoPng(surface));
    const Decoded fromUs = decode(ours);
    // The colour type and background are checked on their own first, so a mismatch names the field
    // before the whole-struct check fails.
    EXPECT_EQ(fromUs.colourType, fromCairo.colourType);
    EXPECT_EQ(fromUs.background, fromCairo.background);
    EXPECT_TRUE(fromUs == fromCairo);

    // The second path: pixels copied off the surface, as another thread would be given them, must
    // encode to the very same bytes as the surface itself.
    ErrorOr<ImagePixels> copy = ImagePixels::copyOf(surface);
    ASSERT_FALSE(copy.isError()) << copy.error().message;
    ErrorOr<Bytes> fromCopy = encodePng(copy.value());
    ASSERT_FALSE(fromCopy.isError()) << fromCopy.error().message;
    // Byte equality of the files, stricter than the decoded equality above.
    EXPECT_TRUE(fromCopy.value() == ours);
}

// Cairo hands back an error surface rather than null when it cannot make one, so its status is the
// check.
Surface image(cairo_format_t format, int width, int height) {
    Surface s(cairo_image_surface_create(format, width, height));
    EXPECT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS);
    return s;
}

// Writes raw 32-bit pixels, as cairo keeps them, through `value(x, y)`.
template <class Value> void fill(cairo_surface_t* s, Value value) {
    // Cairo needs a flush before its pixel memory is written directly and mark_dirty afterwards,
    // or it may use stale cached data.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            // Stored as a native 32-bit value, which is how cairo keeps ARGB32 and RGB24 pixels in
            // memory.
            const std::uint32_t v = value(x, y);
            // The row offset is computed in ptrdiff_t so y × stride is done in the wider type.
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, &v, 4);
        }
    cairo_surface_mark_dirty(s);
}

// Packs four channels, each below 256, into 0xAARRGGBB; e.g. argb(255, 1, 2, 3) is 0xFF010203.
std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// 256 × 256 gives every alpha 0–255 (the row) against every colour (the column); for x = 200 the
// channels are r 200, g (285 & 0xFF) = 29, b (370 & 0xFF) = 114.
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
    // A fixed seed, so the random colours are the same on every run.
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
            // RGB24 ignores the top byte, so its colours may take the full 0–255; in ARGB32 they
            // are kept at or below alpha so the pixel is validly premultiplied.
            const std::uint32_t top = c.format == CAIRO_FORMAT_RGB24 ? 255 : a;
            // any() % (top + 1) gives 0..top, e.g. 0..128 for alpha 128; alpha 0 forces black, the
            // only premultiplied colour it allows.
            auto channel = [&] { return top == 0 ? 0u : any() % (top + 1); };
            return argb(a, channel(), channel(), channel());
        });
        expectSameAsCairo(s.get(), c.what);
    }
}

TEST(PngEncoder, DrawnPicturesAndTheGoldenOnes) {
    // An odd 97 × 61 picture, drawn with translucent antialiased shapes so edge pixels take many
    // partial alphas.
    Surface drawn = image(CAIRO_FORMAT_ARGB32, 97, 61);
    {
        const Context context(cairo_create(drawn.get()));
        cairo_t* cr = context.get();
        cairo_set_source_rgba(cr, 0.2, 0.7, 0.4, 0.6);
        // 6.3 radians is slightly more than a full turn, so the arc closes into a whole disc.
        cairo_arc(cr, 40, 30, 25, 0, 6.3);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0.9, 0.1, 0.3, 0.35);
        cairo_set_line_width(cr, 7);
        cairo_move_to(cr, 0, 60);
        cairo_line_to(cr, 96, 3);
        cairo_stroke(cr);
    }
    expectSameAsCairo(drawn.get(), "antialiased shapes");

    int pictures = 0;
    // Every .png in the golden directory is read by cairo and then put through the same
    // comparison; other files are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(K729_GOLDEN_DIR)) {
        if (entry.path().extension() != ".png") continue;
        Surface golden(cairo_image_surface_create_from_png(entry.path().c_str()));
        ASSERT_EQ(cairo_surface_status(golden.get()), CAIRO_STATUS_SUCCESS) << entry.path();
        expectSameAsCairo(golden.get(), entry.path().filename().string());
        ++pictures;
    }
    // Guards against an empty or wrong directory letting the loop pass without checking anything.
    EXPECT_GT(pictures, 0) << "no golden pictures in " << K729_GOLDEN_DIR;
}

TEST(PngEncoder, OtherFormatsAreCairosOwnFiles) {
    // A8 is a format other than ARGB32 and RGB24; for it the encoder is expected to give exactly
    // the file cairo writes.
    Surface s = image(CAIRO_FORMAT_A8, 13, 7);
    // Paints the whole surface at alpha 0.4; the temporary Context lives only until the end of
    // this statement.
    cairo_paint_with_alpha(Context(cairo_create(s.get())).get(), 0.4);
    EXPECT_TRUE(ourPng(s.get()) == cairoPng(s.get()));

    // A copy of them too; pixels laid out as cairo lays out none are refused.
    ErrorOr<ImagePixels> copy = ImagePixels::copyOf(s.get());
    ASSERT_FALSE(copy.isError()) << copy.error().message;
    ErrorOr<Bytes> fromCopy = encodePng(copy.value());
    ASSERT_FALSE(fromCopy.isError()) << fromCopy.error().message;
    EXPECT_TRUE(fromCopy.value() == cairoPng(s.get()));
    // Cairo's rows are aligned to 4 bytes, so 13 A8 pixels get a stride of 16; a stride of 13 is a
    // layout cairo never makes, and the encoder must refuse it.
    ImagePixels oddStride{CAIRO_FORMAT_A8, 13, 7, 13, Bytes(13 * 7)};
    ErrorOr<Bytes> refused = encodePng(oddStride);
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().message, "PNG encoding: the pixels' layout is not cairo's");
}

// A copy is the same as its surface only while every pixel, the format and
// the size are: a frame that differs must never pass for the one before.
TEST(ImagePixels, ACopyIsTheSameOnlyAsTheSamePixels) {
    // A 6 × 4 opaque gradient; the copy must match it straight after being taken.
    Surface s = image(CAIRO_FORMAT_ARGB32, 6, 4);
    fill(s.get(), [](int x, int y) { return argb(255, 40 * x, 60 * y, 9); });
    ErrorOr<ImagePixels> copy = ImagePixels::copyOf(s.get());
    ASSERT_FALSE(copy.isError()) << copy.error().message;
    EXPECT_TRUE(copy.value().sameAs(s.get()));

    // Differs from s only in the blue of the last pixel, (5, 3): 10 instead of 9.
    Surface changed = image(CAIRO_FORMAT_ARGB32, 6, 4);
    fill(changed.get(),
         [](int x, int y) { return argb(255, 40 * x, 60 * y, x == 5 && y == 3 ? 10 : 9); });
    // The same pixel values, only the format differs.
    Surface rgb = image(CAIRO_FORMAT_RGB24, 6, 4);
    fill(rgb.get(), [](int x, int y) { return argb(255, 40 * x, 60 * y, 9); });
    Surface narrower = image(CAIRO_FORMAT_ARGB32, 5, 4);
    Surface shorter = image(CAIRO_FORMAT_ARGB32, 6, 3);
    // Wide enough for another stride, the same bytes in all.
    Surface wider = image(CAIRO_FORMAT_ARGB32, 12, 2);
    // A negative width yields a surface in an error state.
    Surface broken(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 4));
    // A recording surface has no image data, so no pixels to compare.
    Surface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    const struct {
        const char* what;
        cairo_surface_t* surface;
    } others[] = {
        {"one pixel changed", changed.get()}, {"another format", rgb.get()},
        {"narrower", narrower.get()},         {"shorter", shorter.get()},
        {"another shape", wider.get()},       {"in error", broken.get()},
        {"not an image", recording.get()},    {"none", nullptr},
    };
    // Each of these must be told apart from the copy, including a null surface.
    for (const auto& o : others)
        EXPECT_FALSE(copy.value().sameAs(o.surface)) << o.what;
    // A copy cut short is the picture's start only.
    ImagePixels cut = copy.value();
    // Dropping one byte leaves every kept byte equal to the surface's, yet the copy must no longer
    // match.
    cut.bytes.resize(cut.bytes.size() - 1);
    EXPECT_FALSE(cut.sameAs(s.get()));

    // Drawn on after the copy was taken.
    cairo_paint(Context(cairo_create(s.get())).get());
    // The paint changed the surface after copyOf, so the copy's old bytes must not match.
    EXPECT_FALSE(copy.value().sameAs(s.get()));
}

TEST(PngEncoder, RefusesWhatIsNoPicture) {
    // A valid image surface, but 0 × 5 holds no pixels.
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
        ErrorOr<Bytes> png = encodePng(c.surface);
        ASSERT_TRUE(png.isError()) << c.what;
        EXPECT_NE(png.error().message.find(c.message), std::string::npos)
            << c.what << ": " << png.error().message;
        // Only the 0 × 5 surface can be copied: copyOf accepts an image with no pixels, while
        // encodePng refuses it.
        EXPECT_EQ(ImagePixels::copyOf(c.surface).isError(), c.surface != empty.get()) << c.what;
    }

    const struct {
        ImagePixels pixels;
        const char* message;
    } copies[] = {
        {{CAIRO_FORMAT_ARGB32, 10, 2, 36, Bytes(72)},
         "PNG encoding: rows are shorter than the picture is wide"},
        {{CAIRO_FORMAT_ARGB32, 10, 2, 40, Bytes(79)},
         "PNG encoding: the pixels are fewer than the picture's size needs"},
        {{CAIRO_FORMAT_RGB24, 10, 0, 40, Bytes{}}, "PNG encoding: the picture is 10x0 pixels"},
    };
    for (const auto& c : copies) {
        ErrorOr<Bytes> png = encodePng(c.pixels);
        ASSERT_TRUE(png.isError()) << c.message;
        EXPECT_EQ(png.error().message, c.message);
    }
}

// The decoder against cairo's own reader: the same premultiplied pixels,
// whatever the writer chose.
std::vector<std::uint32_t> argbPixels(cairo_surface_t* s) {
    // Flushed so pending drawing reaches the memory read below.
    cairo_surface_flush(s);
    // RGB24 leaves the top byte undefined; it is forced to 0xFF so an opaque surface compares
    // equal to an ARGB32 one.
    const bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
    std::vector<std::uint32_t> out;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            std::uint32_t p;
            std::memcpy(
                &p, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x,
                4);
            out.push_back(opaque ? p | 0xFF000000u : p);
        }
    return out;
}

// Cairo's read callback: it serves the span from its front and shrinks it; a request for more than
// remains fails with a read error instead of reading past the end.
cairo_status_t readFrom(void* closure, unsigned char* data, unsigned int length) {
    auto* rest = static_cast<std::span<const std::uint8_t>*>(closure);
    if (rest->size() < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, rest->data(), length);
    *rest = rest->subspan(length);
    return CAIRO_STATUS_SUCCESS;
}

void expectDecodedAsCairoReads(const Bytes& png, const std::string& what) {
    SCOPED_TRACE(what);
    // The span starts as the whole file and is consumed by readFrom while cairo reads.
    std::span<const std::uint8_t> rest(png);
    Surface byCairo(cairo_image_surface_create_from_png_stream(readFrom, &rest));
    ASSERT_EQ(cairo_surface_status(byCairo.get()), CAIRO_STATUS_SUCCESS);
    // 4096 is the largest side allowed, far above every picture used here.
    ErrorOr<Surface> ours = decodePng(png, 4096);
    ASSERT_FALSE(ours.isError()) << ours.error().message;
    // Whatever the file's colour type, the decoder is expected to return ARGB32.
    EXPECT_EQ(cairo_image_surface_get_format(ours.value().get()), CAIRO_FORMAT_ARGB32);
    EXPECT_TRUE(argbPixels(ours.value().get()) == argbPixels(byCairo.get()));
}

// A PNG of another colour type, as an image editor may save one.
Bytes spngFile(std::uint8_t colourType, std::uint8_t depth, const Bytes& rows, int width,
               int height, const spng_plte* palette = nullptr, const spng_trns* trns = nullptr) {
    // An encoder context that writes into its own buffer instead of a file.
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = depth;
    ihdr.color_type = colourType;
    EXPECT_EQ(spng_set_ihdr(ctx.get(), &ihdr), 0);
    if (palette) {
        // spng's setters take non-const pointers, hence the const_cast of the caller's const
        // tables.
        EXPECT_EQ(spng_set_plte(ctx.get(), const_cast<spng_plte*>(palette)), 0);
    }
    if (trns) {
        EXPECT_EQ(spng_set_trns(ctx.get(), const_cast<spng_trns*>(trns)), 0);
    }
    EXPECT_EQ(
        spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
        0);
    std::size_t length = 0;
    int error = 0;
    // spng hands over a buffer the caller must free, so it is owned with std::free.
    std::unique_ptr<void, decltype(&std::free)> file(
        spng_get_png_buffer(ctx.get(), &length, &error), &std::free);
    const auto* begin = static_cast<const std::uint8_t*>(file.get());
    return Bytes(begin, begin + length);
}

TEST(PngDecoder, ReadsThePixelsCairosReaderReads) {
    std::mt19937 random(1729);
    Surface translucent = image(CAIRO_FORMAT_ARGB32, 37, 23);
    fill(translucent.get(), [&](int, int) {
        const std::uint32_t a = random() & 0xFF;
        // Each colour is kept at or below its alpha, so every pixel is validly premultiplied.
        auto channel = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(random() % (a + 1)); };
        return argb(a, channel(), channel(), channel());
    });
    expectDecodedAsCairoReads(cairoPng(translucent.get()), "RGBA by cairo");
    expectDecodedAsCairoReads(ourPng(translucent.get()), "RGBA by us");
    Surface opaque = image(CAIRO_FORMAT_RGB24, 19, 5);
    // Any 32-bit value, as RGB24 ignores the top byte.
    fill(opaque.get(), [&](int, int) { return static_cast<std::uint32_t>(random()); });
    expectDecodedAsCairoReads(ourPng(opaque.get()), "RGB");

    // A premultiplied picture comes back exactly from our own file.
    ErrorOr<Surface> back = decodePng(ourPng(translucent.get()), 4096);
    ASSERT_FALSE(back.isError()) << back.error().message;
    EXPECT_TRUE(argbPixels(back.value().get()) == argbPixels(translucent.get()));

    // A 3 × 2 grayscale picture, 8 bits, one byte a pixel with no filter bytes, as SPNG_FMT_PNG
    // takes rows.
    const Bytes grey = {0, 64, 128, 255, 7, 200};
    expectDecodedAsCairoReads(spngFile(SPNG_COLOR_TYPE_GRAYSCALE, 8, grey, 3, 2), "grey");
    spng_plte palette{};
    palette.n_entries = 3;
    palette.entries[0] = {200, 10, 20, 0};
    palette.entries[1] = {10, 200, 20, 0};
    palette.entries[2] = {10, 20, 200, 0};
    spng_trns trns{};
    // Only two alpha entries: index 0 is fully transparent, index 1 has alpha 100, and index 2,
    // with no entry, is opaque as PNG defines it.
    trns.n_type3_entries = 2;
    trns.type3_alpha[0] = 0;
    trns.type3_alpha[1] = 100;
    // Each of the three palette colours appears twice in the 3 × 2 picture.
    const Bytes indices = {0, 1, 2, 2, 1, 0};
    expectDecodedAsCairoReads(spngFile(SPNG_COLOR_TYPE_INDEXED, 8, indices, 3, 2, &palette, &trns),
                              "palette with transparency");
}

TEST(PngDecoder, RefusesWhatIsNoPictureOrTooLarge) {
    Surface s = image(CAIRO_FORMAT_ARGB32, 9, 4);
    fill(s.get(), [](int x, int y) { return argb(255, 20 * x, 50 * y, 7); });
    const Bytes good = ourPng(s.get());
    // A limit equal to the width, 9, is allowed: the limit is inclusive.
    ASSERT_FALSE(decodePng(good, 9).isError());

    Bytes badCrc = good;
    // The last 16 bytes are the image data's checksum and the end chunk, so 20 bytes from the end
    // lies within the data.
    badCrc[good.size() - 20] ^= 0x55; // inside the image data
    Surface tall = image(CAIRO_FORMAT_ARGB32, 3, 9);
    fill(tall.get(), [](int x, int y) { return argb(255, 20 * x, 20 * y, 7); });
    const Bytes tallPng = ourPng(tall.get());
    const struct {
        const char* what;
        Bytes bytes;
        int maxSide;
        const char* message;
    } cases[] = {
        {"empty", {}, 100, "not a PNG file"},
        {"text", {'p', 'a', 'n', 'e', 'l', ' ', '4', ' ', '3', '\n'}, 100, "not a PNG file"},
        {"the signature alone", Bytes(good.begin(), good.begin() + 8), 100,
         "the PNG file is damaged ("},
        {"a changed byte", badCrc, 100, "the PNG file is damaged ("},
        {"wider than allowed", good, 8, "the picture is 9x4 pixels, more than 8 a side"},
        {"taller than allowed", tallPng, 8, "the picture is 3x9 pixels, more than 8 a side"},
        {"no side at all", good, -1, "the picture is 9x4 pixels, more than 0 a side"},
    };
    for (const auto& c : cases) {
        ErrorOr<Surface> decoded = decodePng(c.bytes, c.maxSide);
        ASSERT_TRUE(decoded.isError()) << c.what;
        // rfind(message, 0) == 0 checks that the error begins with the expected text.
        EXPECT_EQ(decoded.error().message.rfind(c.message, 0), 0u)
            << c.what << ": " << decoded.error().message;
    }
    // Cut anywhere in its image data, the file is refused and never read
    // beyond its end. Past the data (its checksum, the end chunk: 16 bytes)
    // every pixel is there, and it is read as it is.
    constexpr std::size_t kAfterData = 16;
    // Every length from 0 through the signature alone up to one byte short of the image data's end
    // must be an error.
    for (std::size_t length = 0; length < good.size() - kAfterData; ++length)
        EXPECT_TRUE(decodePng(std::span(good).first(length), 100).isError()) << length;
    // This prefix stops exactly after the image data, with no checksum and no end chunk, yet must
    // decode to the full picture.
    ErrorOr<Surface> noEnd = decodePng(std::span(good).first(good.size() - kAfterData), 100);
    ASSERT_FALSE(noEnd.isError()) << noEnd.error().message;
    EXPECT_TRUE(argbPixels(noEnd.value().get()) == argbPixels(s.get()));
}

} // namespace
} // namespace k729::render
