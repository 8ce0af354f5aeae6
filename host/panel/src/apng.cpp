#include "k729panel/apng.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "k729render/png.h"

namespace k729::panel {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Where acTL's data lies: behind the signature and IHDR (13 bytes of data),
// and its own length and type.
constexpr long kActlDataAt = 8 + 12 + 13 + 8;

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

ApngWriter::ApngWriter(int width, int height, std::string path)
    : width_(width), height_(height), path_(std::move(path)) {}

Error ApngWriter::fail(const std::string& why) {
    failed_ = true;
    file_.reset();
    return Error{"cannot write " + path_ + ": " + why};
}

ErrorOr<void> ApngWriter::put(const void* bytes, std::size_t size) {
    errno = 0;
    if (size && std::fwrite(bytes, 1, size, file_.get()) != size)
        return fail(errno ? std::strerror(errno) : "the file could not be written");
    return {};
}

// A chunk whose data is `prefix` then `data`, written without joining them.
ErrorOr<void> ApngWriter::chunk(const char (&type)[5], const std::vector<std::uint8_t>& prefix,
                                const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> head;
    put32(head, static_cast<std::uint32_t>(prefix.size() + data.size()));
    head.insert(head.end(), type, type + 4);
    head.insert(head.end(), prefix.begin(), prefix.end());
    uLong crc = crc32(0L, head.data() + 4, static_cast<uInt>(head.size() - 4));
    // Not with no data: zlib takes a null buffer as asking for the initial value.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    std::vector<std::uint8_t> tail;
    put32(tail, static_cast<std::uint32_t>(crc));
    TRY(put(head.data(), head.size()));
    TRY(put(data.data(), data.size()));
    return put(tail.data(), tail.size());
}

// The signature, IHDR and an acTL that counts no frames yet.
ErrorOr<void> ApngWriter::open(const std::vector<std::uint8_t>& header) {
    header_ = header;
    // "x": a new file, never one that is there (nor a link's target).
    file_.reset(std::fopen(path_.c_str(), "wbx"));
    if (!file_) return fail(std::strerror(errno));
    TRY(put(kSignature, sizeof kSignature));
    TRY(chunk("IHDR", {}, header_));
    std::vector<std::uint8_t> actl;
    put32(actl, 0); // frames: put in by finish()
    put32(actl, 0); // plays: forever
    return chunk("acTL", {}, actl);
}

ErrorOr<void> ApngWriter::writeFrame(const Frame& f) {
    std::vector<std::uint8_t> fctl;
    put32(fctl, sequence_++);
    put32(fctl, static_cast<std::uint32_t>(f.width));
    put32(fctl, static_cast<std::uint32_t>(f.height));
    put32(fctl, static_cast<std::uint32_t>(f.x));
    put32(fctl, static_cast<std::uint32_t>(f.y));
    put16(fctl, static_cast<std::uint16_t>(f.delayMs));
    put16(fctl, 1000);
    fctl.push_back(0); // dispose: none, the next frame draws over this one
    fctl.push_back(0); // blend: source, the stored rectangle replaces what is there
    TRY(chunk("fcTL", fctl, {}));
    // The first frame is the default image: plain IDAT, no sequence number.
    if (sequence_ == 1) return chunk("IDAT", {}, f.data);
    std::vector<std::uint8_t> sequence;
    put32(sequence, sequence_++);
    return chunk("fdAT", sequence, f.data);
}

ErrorOr<void> ApngWriter::add(cairo_surface_t* frame, std::uint16_t delayMs) {
    if (failed_ || finished_)
        return Error{"cannot write " + path_ + ": the animation is " +
                     (failed_ ? "broken off" : "finished")};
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
    if (pending_) {
        box = changedBox(rows, last_, width_, height_);
        if (box.empty()) {
            if (pending_->delayMs + delayMs <= 0xFFFF) {
                pending_->delayMs += delayMs;
                return {};
            }
            box = {0, 0, 1, 1}; // a new frame that repeats one pixel
        }
    }
    last_.resize(w * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y)
        std::memcpy(&last_[static_cast<std::size_t>(y) * w], rows(y), w * 4);

    std::vector<std::uint8_t> header;
    Frame stored{box.left, box.top, box.right - box.left, box.bottom - box.top, delayMs, {}};
    {
        const ErrorOr<std::vector<std::uint8_t>> png = encodeBox(rows, box);
        if (png.isError()) return fail(png.error().message);
        if (ErrorOr<void> split = splitPng(png.value(), header, stored.data); split.isError())
            return fail(split.error().message);
    }
    // Every frame must share the first one's pixel format: bit depth,
    // colour type, compression, filter and interlace follow the size.
    if (!file_) {
        TRY(open(header));
    } else {
        if (!std::equal(header.begin() + 8, header.end(), header_.begin() + 8))
            return fail("the encoder changed the pixel format between frames");
        TRY(writeFrame(*pending_));
    }
    pending_ = std::move(stored);
    ++frames_;
    return {};
}

ErrorOr<void> ApngWriter::finish() {
    if (failed_ || finished_)
        return Error{"cannot write " + path_ + ": the animation is " +
                     (failed_ ? "broken off" : "finished")};
    finished_ = true;
    if (!file_) { // no frame: an empty file
        file_.reset(std::fopen(path_.c_str(), "wbx"));
        if (!file_) return fail(std::strerror(errno));
    } else {
        TRY(writeFrame(*pending_));
        pending_.reset();
        TRY(chunk("IEND", {}, {}));
        // acTL's count and its CRC, now that the frames are known.
        std::vector<std::uint8_t> actl;
        put32(actl, static_cast<std::uint32_t>(frames_));
        put32(actl, 0);
        const uLong crc = crc32(crc32(0L, reinterpret_cast<const Bytef*>("acTL"), 4), actl.data(),
                                static_cast<uInt>(actl.size()));
        put32(actl, static_cast<std::uint32_t>(crc));
        if (std::fseek(file_.get(), kActlDataAt, SEEK_SET) != 0) return fail(std::strerror(errno));
        TRY(put(actl.data(), actl.size()));
    }
    // The data reaches the file only now, the error of a full disk with it.
    errno = 0;
    std::FILE* file = file_.release();
    if (std::fclose(file) != 0)
        return fail(errno ? std::strerror(errno) : "the file could not be written");
    return {};
}

} // namespace k729::panel
