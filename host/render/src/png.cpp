/*
 * Writes cairo image pixels as PNG files in memory and reads PNG files back into cairo surfaces.
 * For ARGB32 and RGB24, encodeRows streams the rows through a libspng encoder: opaque chooses
 * between 3-byte RGB and 4-byte RGBA rows, and rgbRow or rgbaRow converts each row of 32-bit words
 * into one reused buffer. Other formats go through cairo_surface_write_to_png_stream. Every
 * surface is flushed before its data is read, and decodePng marks its new surface dirty after
 * writing to it directly.
 */
#include "k729render/png.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace k729::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pictures of flat colour compress well enough without row filters, and
// levels above this one cost more time than they save bytes.
constexpr int kCompressionLevel = 2;

// A borrowed view of cairo's rows. pixel reads one native-endian 32-bit word (alpha in the top
// byte, then red, green, blue) through memcpy, so no alignment of data is assumed.
struct Rows {
    cairo_format_t format;
    int width, height, stride;
    const unsigned char* data;

    std::uint32_t pixel(int x, int y) const {
        std::uint32_t p;
        std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, sizeof p);
        return p;
    }
};

// RGB24 counts as opaque without its top byte being read, since cairo leaves that byte unused. An
// ARGB32 picture becomes RGBA as soon as one pixel's alpha is below 255, and the scan stops there.
bool opaque(const Rows& rows) {
    if (rows.format == CAIRO_FORMAT_RGB24) return true;
    for (int y = 0; y < rows.height; ++y)
        for (int x = 0; x < rows.width; ++x)
            if ((rows.pixel(x, y) >> 24) != 0xFF) return false;
    return true;
}

void rgbRow(const Rows& rows, int y, std::uint8_t* out) {
    for (int x = 0; x < rows.width; ++x, out += 3) {
        const std::uint32_t p = rows.pixel(x, y);
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
    }
}

// Cairo's un-premultiplication, rounding included: a reader must see the
// values cairo's writer would have written. Colour above its alpha (no
// valid premultiplied pixel) keeps cairo's result too, the low byte.
void rgbaRow(const Rows& rows, int y, std::uint8_t* out) {
    for (int x = 0; x < rows.width; ++x, out += 4) {
        const std::uint32_t p = rows.pixel(x, y);
        const std::uint32_t alpha = p >> 24;
        // A fully transparent pixel is written as all zeros, which also keeps the division below
        // from dividing by zero.
        if (alpha == 0) {
            std::memset(out, 0, 4);
            continue;
        }
        // Rounded to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128; colour 200 at
        // alpha 100 gives 510, whose low byte is 254.
        auto straight = [&](std::uint32_t c) {
            return static_cast<std::uint8_t>((c * 255 + alpha / 2) / alpha);
        };
        out[0] = straight((p >> 16) & 0xFF);
        out[1] = straight((p >> 8) & 0xFF);
        out[2] = straight(p & 0xFF);
        out[3] = static_cast<std::uint8_t>(alpha);
    }
}

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

Error spngError(const char* step, int code) {
    return Error{std::string("PNG encoding: ") + step + ": " + spng_strerror(code)};
}

ErrorOr<Bytes> encodeRows(const Rows& rows) {
    if (rows.width <= 0 || rows.height <= 0)
        return Error{"PNG encoding: the picture is " + std::to_string(rows.width) + "x" +
                     std::to_string(rows.height) + " pixels"};
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return Error{"PNG encoding: no memory for the encoder"};
    // One scan of all pixels fixes the colour type before the header is set, because every row
    // must then have the same layout.
    const bool rgb = opaque(rows);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(rows.width);
    ihdr.height = static_cast<std::uint32_t>(rows.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_bkgd white{};
    white.gray = white.red = white.green = white.blue = 0xFF; // as cairo writes it
    int status = 0;
    auto step = [&](int code) { return (status = code) == 0; };
    if (!step(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1)) ||
        !step(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel)) ||
        !step(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE)) ||
        !step(spng_set_ihdr(ctx.get(), &ihdr)) || !step(spng_set_bkgd(ctx.get(), &white)))
        return spngError("settings", status);
    // With no image buffer and the progressive flag, this call writes only the header and chunks.
    // The rows follow, one call each, and FINALIZE makes the encoder close the file after the last
    // row.
    if (!step(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE)))
        return spngError("header", status);

    // One buffer is reused for every row, at 3 or 4 bytes a pixel: 300 or 400 bytes for a picture
    // 100 wide.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rows.width) * (rgb ? 3 : 4));
    for (int y = 0; y < rows.height; ++y) {
        if (rgb)
            rgbRow(rows, y, row.data());
        else
            rgbaRow(rows, y, row.data());
        const int code = spng_encode_row(ctx.get(), row.data(), row.size());
        // The last row ends the image and finishes the file.
        if (code != 0 && !(code == SPNG_EOI && y == rows.height - 1))
            return spngError("rows", code);
    }
    std::size_t length = 0;
    int error = 0;
    // The file buffer is handed to the caller, which releases it with free.
    std::unique_ptr<void, decltype(&std::free)> file(
        spng_get_png_buffer(ctx.get(), &length, &error), &std::free);
    if (!file) return spngError("file", error);
    const auto* begin = static_cast<const std::uint8_t*>(file.get());
    return Bytes(begin, begin + length);
}

// cairo's write callback: appends each piece to the vector and never reports a failure.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

ErrorOr<Bytes> encodeByCairo(cairo_surface_t* surface) {
    Bytes png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, append, &png);
    if (status != CAIRO_STATUS_SUCCESS)
        return Error{std::string("PNG encoding: ") + cairo_status_to_string(status)};
    return png;
}

bool ownFormat(cairo_format_t format) {
    return format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24;
}

// The order matters: a null surface is refused before its status is asked for, and an errored
// surface before its type, so callers may then use the image accessors.
ErrorOr<void> checkImage(cairo_surface_t* surface) {
    if (!surface) return Error{"PNG encoding: no picture"};
    if (const cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS)
        return Error{std::string("PNG encoding: ") + cairo_status_to_string(status)};
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return Error{"PNG encoding: the picture is no image surface"};
    return {};
}

// Cairo's premultiplication: the colour times alpha / 255, rounded.
std::uint32_t premultiplied(std::uint32_t colour, std::uint32_t alpha) {
    const std::uint32_t t = colour * alpha + 0x80;
    return (t + (t >> 8)) >> 8;
}

} // namespace

ErrorOr<Surface> decodePng(std::span<const std::uint8_t> png, int maxSide) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature is checked first, so bytes that are no PNG at all get a short message rather
    // than a decoder code.
    if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature))
        return Error{"not a PNG file"};
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
    if (!ctx) return Error{"no memory for the PNG decoder"};
    auto damaged = [](int code) {
        return Error{std::string("the PNG file is damaged (") + spng_strerror(code) + ")"};
    };
    // Text and colour profiles are not drawn: a file may not make them huge.
    constexpr std::size_t kMaxKeptChunks = 16 << 20;
    spng_ihdr ihdr{};
    // No single chunk may claim more than the file's own length, and cached ancillary chunks are
    // held to kMaxKeptChunks in all.
    if (int code = spng_set_chunk_limits(ctx.get(), png.size(), kMaxKeptChunks); code)
        return damaged(code);
    if (int code = spng_set_png_buffer(ctx.get(), png.data(), png.size()); code)
        return damaged(code);
    if (int code = spng_get_ihdr(ctx.get(), &ihdr); code) return damaged(code);
    // The size is refused from the header alone, before any pixel is decoded; a negative maxSide
    // counts as 0.
    const std::uint32_t side = static_cast<std::uint32_t>(std::max(maxSide, 0));
    if (ihdr.width > side || ihdr.height > side)
        return Error{"the picture is " + std::to_string(ihdr.width) + "x" +
                     std::to_string(ihdr.height) + " pixels, more than " + std::to_string(side) +
                     " a side"};
    std::size_t size = 0;
    if (int code = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size); code)
        return damaged(code);
    const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);
    // The loop below reads 4 bytes a pixel from this buffer, so the byte count must be exactly
    // width x height x 4.
    if (size != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return Error{"the PNG decoder disagrees with the picture's size"};
    Bytes rgba(size);
    if (int code =
            spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        code)
        return damaged(code);

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Error{std::string("cannot hold the picture: ") +
                     cairo_status_to_string(cairo_surface_status(surface.get()))};
    // The surface is flushed before its data is written directly and marked dirty afterwards, so
    // that cairo sees the new pixels.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const std::uint8_t* in = rgba.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            // Each RGBA quadruple becomes one premultiplied ARGB word: red 200 at alpha 128 is
            // stored as 100.
            const std::uint32_t p = a << 24 | premultiplied(in[0], a) << 16 |
                                    premultiplied(in[1], a) << 8 | premultiplied(in[2], a);
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, &p, sizeof p);
        }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Flushing puts pending drawing into the copy. A surface without data gives an ImagePixels with
// its layout and no bytes.
ErrorOr<ImagePixels> ImagePixels::copyOf(cairo_surface_t* surface) {
    TRY(checkImage(surface));
    cairo_surface_flush(surface);
    ImagePixels pixels;
    pixels.format = cairo_image_surface_get_format(surface);
    pixels.width = cairo_image_surface_get_width(surface);
    pixels.height = cairo_image_surface_get_height(surface);
    pixels.stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data)
        pixels.bytes.assign(data, data + static_cast<std::size_t>(pixels.stride) *
                                             static_cast<std::size_t>(pixels.height));
    return pixels;
}

// The layout and every byte of the rows must match, stride padding included. A surface that is no
// image, is in an error state or has no data is never the same.
bool ImagePixels::sameAs(cairo_surface_t* surface) const {
    if (checkImage(surface).isError()) return false;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return cairo_image_surface_get_format(surface) == format &&
           cairo_image_surface_get_width(surface) == width &&
           cairo_image_surface_get_height(surface) == height &&
           cairo_image_surface_get_stride(surface) == stride && data &&
           bytes.size() == static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) &&
           std::memcmp(data, bytes.data(), bytes.size()) == 0;
}

ErrorOr<Bytes> encodePng(cairo_surface_t* surface) {
    TRY(checkImage(surface));
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (!ownFormat(format)) return encodeByCairo(surface);
    cairo_surface_flush(surface);
    return encodeRows(
        {format, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
         cairo_image_surface_get_stride(surface), cairo_image_surface_get_data(surface)});
}

ErrorOr<Bytes> encodePng(const ImagePixels& pixels) {
    // Negative sizes count as 0 here, so the product cannot wrap; encodeRows then refuses a width
    // or height that is not positive.
    const std::size_t needed =
        static_cast<std::size_t>(std::max(pixels.stride, 0)) * std::max(pixels.height, 0);
    if (pixels.bytes.size() < needed)
        return Error{"PNG encoding: the pixels are fewer than the picture's size needs"};
    if (ownFormat(pixels.format)) {
        // Each row must hold 4 bytes for every pixel: a picture 10 wide needs a stride of at least
        // 40.
        if (pixels.stride < 4 * pixels.width)
            return Error{"PNG encoding: rows are shorter than the picture is wide"};
        return encodeRows(
            {pixels.format, pixels.width, pixels.height, pixels.stride, pixels.bytes.data()});
    }
    // Cairo reads the pixels only; the surface lives for this call.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(pixels.bytes.data()), pixels.format, pixels.width, pixels.height,
        pixels.stride);
    ErrorOr<Bytes> png = Error{"PNG encoding: the pixels' layout is not cairo's"};
    if (!checkImage(surface).isError()) png = encodeByCairo(surface);
    // The surface only borrows pixels.bytes, so destroying it leaves the bytes with the caller.
    cairo_surface_destroy(surface);
    return png;
}

} // namespace k729::render
