#include "k729panel/apng.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "k729render/png.h"

namespace k729::panel {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
           std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + size));
    put32(out, static_cast<std::uint32_t>(crc));
}

void chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
           const std::vector<std::uint8_t>& data) {
    chunk(out, type, data.data(), data.size());
}

// IHDR's data and the concatenated IDAT data of a PNG file.
ErrorOr<void> splitPng(const std::vector<std::uint8_t>& png, std::vector<std::uint8_t>& header,
                       std::vector<std::uint8_t>& data) {
    if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0)
        return Error{"the encoder wrote no PNG signature"};
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = be32(&png[at]);
        if (length > png.size() - at - 12) return Error{"a PNG chunk runs past the end"};
        const char* type = reinterpret_cast<const char*>(&png[at + 4]);
        const std::uint8_t* body = &png[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) header.assign(body, body + length);
        if (std::memcmp(type, "IDAT", 4) == 0) data.insert(data.end(), body, body + length);
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += 12 + length;
    }
    if (header.size() != 13 || data.empty()) return Error{"the PNG lacks IHDR or IDAT"};
    return {};
}

} // namespace

namespace {

// A cairo image's rows, as 32-bit pixels.
struct Rows {
    const unsigned char* pixels;
    int stride;
    const std::uint32_t* operator()(int y) const {
        return reinterpret_cast<const std::uint32_t*>(pixels +
                                                      static_cast<std::ptrdiff_t>(y) * stride);
    }
};

struct Box {
    int left, top, right, bottom;
    bool empty() const { return right <= left; }
};

// The box where `now` differs from `last` (the previous frame, row by row);
// empty when the two are the same.
Box changedBox(const Rows& now, const std::vector<std::uint32_t>& last, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = now(y);
        const std::uint32_t* was = &last[static_cast<std::size_t>(y) * w];
        if (std::memcmp(row, was, w * 4) == 0) continue;
        int a = 0, b = width;
        while (row[a] == was[a])
            ++a;
        while (row[b - 1] == was[b - 1])
            --b;
        box.left = std::min(box.left, a), box.right = std::max(box.right, b);
        box.top = std::min(box.top, y), box.bottom = y + 1;
    }
    return box;
}

// The box of the frame as a PNG of its own.
ErrorOr<std::vector<std::uint8_t>> encodeBox(const Rows& rows, const Box& box) {
    const int rw = box.right - box.left, rh = box.bottom - box.top;
    // Frames are opaque: as RGB24 every part is written as 8-bit RGB, where
    // an ARGB32 part would be RGB or RGBA by its contents.
    render::ImagePixels part{CAIRO_FORMAT_RGB24, rw, rh, rw * 4, {}};
    part.bytes.resize(static_cast<std::size_t>(rw) * 4 * static_cast<std::size_t>(rh));
    for (int y = 0; y < rh; ++y)
        std::memcpy(&part.bytes[static_cast<std::size_t>(y) * rw * 4], rows(box.top + y) + box.left,
                    static_cast<std::size_t>(rw) * 4);
    return render::encodePng(part);
}

} // namespace

ErrorOr<void> ApngBuilder::add(cairo_surface_t* frame, std::uint16_t delayMs) {
    if (!frame || cairo_surface_get_type(frame) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(frame) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_width(frame) != width_ ||
        cairo_image_surface_get_height(frame) != height_)
        return Error{"the frame is not an ARGB32 image of the animation's size"};
    if (delayMs == 0) return Error{"a frame shows for at least 1 ms"};
    cairo_surface_flush(frame);
    const Rows rows{cairo_image_surface_get_data(frame), cairo_image_surface_get_stride(frame)};
    const auto w = static_cast<std::size_t>(width_);

    // The box that differs from the previous frame: all of the first.
    Box box{0, 0, width_, height_};
    if (!frames_.empty()) {
        box = changedBox(rows, last_, width_, height_);
        if (box.empty()) {
            Frame& previous = frames_.back();
            if (previous.delayMs + delayMs <= 0xFFFF) {
                previous.delayMs += delayMs;
                return {};
            }
            box = {0, 0, 1, 1}; // a new frame that repeats one pixel
        }
    }
    last_.resize(w * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y)
        std::memcpy(&last_[static_cast<std::size_t>(y) * w], rows(y), w * 4);

    const std::vector<std::uint8_t> png = TRY(encodeBox(rows, box));
    std::vector<std::uint8_t> header;
    Frame stored{box.left, box.top, box.right - box.left, box.bottom - box.top, delayMs, {}};
    TRY(splitPng(png, header, stored.data));
    // Every frame must share the first one's pixel format: bit depth,
    // colour type, compression, filter and interlace follow the size.
    if (header_.empty())
        header_ = header;
    else if (!std::equal(header.begin() + 8, header.end(), header_.begin() + 8))
        return Error{"the encoder changed the pixel format between frames"};
    frames_.push_back(std::move(stored));
    return {};
}

std::vector<std::uint8_t> ApngBuilder::file() const {
    std::vector<std::uint8_t> out;
    if (frames_.empty()) return out;
    out.insert(out.end(), kSignature, kSignature + 8);
    chunk(out, "IHDR", header_);
    std::vector<std::uint8_t> actl;
    put32(actl, static_cast<std::uint32_t>(frames_.size()));
    put32(actl, 0); // plays: forever
    chunk(out, "acTL", actl);

    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const Frame& f = frames_[i];
        std::vector<std::uint8_t> fctl;
        put32(fctl, sequence++);
        put32(fctl, static_cast<std::uint32_t>(f.width));
        put32(fctl, static_cast<std::uint32_t>(f.height));
        put32(fctl, static_cast<std::uint32_t>(f.x));
        put32(fctl, static_cast<std::uint32_t>(f.y));
        put16(fctl, static_cast<std::uint16_t>(f.delayMs));
        put16(fctl, 1000);
        fctl.push_back(0); // dispose: none, the next frame draws over this one
        fctl.push_back(0); // blend: source, the stored rectangle replaces what is there
        chunk(out, "fcTL", fctl);
        if (i == 0) {
            chunk(out, "IDAT", f.data);
        } else {
            std::vector<std::uint8_t> fdat;
            put32(fdat, sequence++);
            fdat.insert(fdat.end(), f.data.begin(), f.data.end());
            chunk(out, "fdAT", fdat);
        }
    }
    chunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace k729::panel
