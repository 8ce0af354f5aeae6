// PNG files of cairo image surfaces, decoded exactly as the files cairo's own
// writer makes: the same colour type (RGB for RGB24 and for ARGB32 without a
// pixel that is not opaque, RGBA otherwise), the same un-premultiplied values
// and a white bKGD chunk. Encoded with libspng at a low compression level and
// without row filters, which is several times faster than cairo's writer for
// pictures of flat colour; the files are somewhat larger.
//
// The pixels may be copied off the surface first, so that another thread can
// encode them while the surface is drawn on.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <vector>

#include "k729base/error.h"
#include "k729render/render.h"

namespace k729::render {

// An image surface's pixels as cairo keeps them.
struct ImagePixels {
    cairo_format_t format = CAIRO_FORMAT_ARGB32;
    int width = 0, height = 0, stride = 0;
    std::vector<unsigned char> bytes; // height rows of `stride` bytes

    // A copy of the surface's pixels (flushed first); an error for a surface
    // that is no image or is in an error state.
    static ErrorOr<ImagePixels> copyOf(cairo_surface_t* surface);
    // True when the surface (flushed first) holds exactly these pixels.
    bool sameAs(cairo_surface_t* surface) const;
};

// The PNG file in memory. ARGB32 and RGB24 pictures are encoded here; other
// formats by cairo's own writer.
ErrorOr<std::vector<std::uint8_t>> encodePng(cairo_surface_t* surface);
ErrorOr<std::vector<std::uint8_t>> encodePng(const ImagePixels& pixels);

// A PNG file decoded into an ARGB32 surface, premultiplied as cairo keeps
// it. Colours are taken as they are stored (no gamma); tRNS transparency is
// applied. A picture wider or taller than `maxSide` is refused before it is
// decoded. Errors say what is wrong with the bytes; the caller names the file.
ErrorOr<Surface> decodePng(std::span<const std::uint8_t> png, int maxSide);

} // namespace k729::render
