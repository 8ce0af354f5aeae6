// An animated PNG (APNG) written to its file as the frames come: each frame is
// encoded as a plain PNG (k729render/png.h), its IDAT chunks are taken out
// and stored as the animation's frame data (IDAT for the first frame, fdAT
// after it), each behind an fcTL chunk; acTL in front counts the frames.
// Viewers that know no APNG show the first frame.
//
// Only the rectangle that changed since the previous frame is stored (the
// frame is drawn over the last with the source operator, nothing disposed);
// a frame equal to the last one lengthens the last one's time instead. So the
// last frame stays in memory until the next one differs or the animation is
// finished, and acTL's count is put in at the end: memory is that of one
// frame, however many there are. Frames are taken as opaque: the animation is
// 8-bit RGB.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "k729base/error.h"

namespace k729::panel {

class ApngWriter {
public:
    // The animation goes into a new file at `path`, made with the first frame
    // (anything of that name, a link included, is refused). Until `finish`
    // the file is incomplete: it belongs in a staging folder.
    ApngWriter(int width, int height, std::string path);

    // An ARGB32 surface of the animation's size, shown for `delayMs`
    // milliseconds (1 to 65535). An error when it cannot be encoded, does not
    // fit or cannot be written; nothing more is written then.
    ErrorOr<void> add(cairo_surface_t* frame, std::uint16_t delayMs);
    // Writes the last frame and the end, and puts the count into acTL. An
    // animation of no frames is an empty file.
    ErrorOr<void> finish();

    // Frames stored so far (equal frames merged).
    std::size_t frames() const { return frames_; }

private:
    struct Frame {
        int x, y, width, height;
        std::uint32_t delayMs;
        std::vector<std::uint8_t> data; // the zlib stream of its IDAT chunks
    };
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    ErrorOr<void> open(const std::vector<std::uint8_t>& header);
    ErrorOr<void> writeFrame(const Frame& frame);
    ErrorOr<void> put(const void* bytes, std::size_t size);
    ErrorOr<void> chunk(const char (&type)[5], const std::vector<std::uint8_t>& prefix,
                        const std::vector<std::uint8_t>& data);
    Error fail(const std::string& why);

    int width_, height_;
    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    bool failed_ = false, finished_ = false;
    std::vector<std::uint8_t> header_; // IHDR's data of the first frame
    std::vector<std::uint32_t> last_;  // the previous frame's pixels, row by row
    std::optional<Frame> pending_;     // the last frame, until it is written
    std::size_t frames_ = 0;
    std::uint32_t sequence_ = 0; // of fcTL and fdAT chunks written
};

} // namespace k729::panel
