// The pictures the renderer draws, where they come from, and the decoder for
// a module's bitmap payloads (a BMP file without its 14-byte file header:
// BITMAPINFOHEADER, a colour table of up to 256 entries, 8-bit rows padded to
// 4 bytes, bottom-up or, with a negative height, top-down).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "k729/rgb.h"
#include "k729base/error.h"

namespace k729::render {

using k729::kMaskWindow;
using k729::kTransparent;
using k729::Rgb;

// Larger sides are refused: no module bitmap comes near, and it keeps every
// size computation far from overflow.
inline constexpr int kMaxPictureSide = 16384;

// A decoded bitmap: rows top-down, left to right.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    // What the painter makes of it to draw it (k729render/render.h), made on
    // first use and kept: a panel draws the same bitmaps every frame. Copies
    // share them, as they hold the same pixels.
    struct Surfaces;
    mutable std::shared_ptr<Surfaces> surfaces;

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // From palette indices (rows top-down); an error when the sizes
    // disagree, a side is out of range or an index lies beyond the palette.
    static ErrorOr<Picture> fromIndices(int width, int height,
                                        std::span<const std::uint8_t> indices,
                                        std::span<const Rgb> palette);
};

// Decodes one bitmap payload. Only 8-bit uncompressed pictures are accepted;
// anything truncated, inconsistent or of another depth is refused with a
// reason.
ErrorOr<Picture> decodeDib(std::span<const std::uint8_t> payload);

// Where the renderer finds a bitmap by its id.
class BitmapSource {
public:
    virtual ~BitmapSource() = default;
    // Null when there is no such bitmap. The picture lives as long as the source.
    virtual const Picture* find(std::int32_t id) const = 0;
    // Why a bitmap the module carries cannot be drawn (find gives none for
    // it); null when it carries none of that id, or one that can be drawn.
    virtual const std::string* whyUndrawable(std::int32_t) const { return nullptr; }
};

// Pictures held in memory, by id.
class PictureMap : public BitmapSource {
public:
    const Picture* find(std::int32_t id) const override;
    void add(std::int32_t id, Picture picture) { pictures_[id] = std::move(picture); }
    // Decodes and adds a payload; an error, and nothing added, when it does
    // not decode.
    ErrorOr<void> addPayload(std::int32_t id, std::span<const std::uint8_t> payload);
    // A bitmap that is there but cannot be drawn, and why.
    void addUndrawable(std::int32_t id, std::string why) { undrawable_[id] = std::move(why); }
    const std::string* whyUndrawable(std::int32_t id) const override;
    // Whether a bitmap of this id was added, drawable or not.
    bool holds(std::int32_t id) const { return find(id) || whyUndrawable(id); }
    std::size_t size() const { return pictures_.size(); } // the drawable ones

private:
    std::map<std::int32_t, Picture> pictures_;
    std::map<std::int32_t, std::string> undrawable_;
};

// The bitmaps of a native module's resource bundle (layout in
// k729art/bundle.h). Entries of other types are ignored; a bitmap that
// cannot be drawn is kept with the reason (whyUndrawable), so that the
// renderer draws the others and names it; a malformed bundle, or a bitmap id
// given twice or beyond 65535, fails the whole read.
ErrorOr<PictureMap> readBitmapBundle(std::span<const std::uint8_t> bundle);

// The bitmaps a native module carries in its ".k729.resources" section, from
// the file's bytes or from the file. A module without that section carries
// none (an empty map, so that each bitmap it names is reported missing); a
// file that is no ELF file or a malformed bundle is an error.
ErrorOr<PictureMap> readModuleBitmaps(std::span<const std::uint8_t> file);
ErrorOr<PictureMap> readModuleBitmaps(const std::string& path);

} // namespace k729::render
