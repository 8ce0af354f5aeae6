// The bitmap toolkit the gauge folders draw their pictures with at build
// time: true-colour canvases with exact-pixel rectangles (the anti-aliased
// shapes and lettering are the pen's, k729art/pen.h), and the writers that
// turn a gauge's pictures into 8-bit palette bitmaps and the resource files a
// module build embeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "k729/rgb.h"

namespace k729::art {

using k729::kMaskWindow;
using k729::kTransparent;
using k729::Rgb;

// Every drawing call clips to the canvas; a negative size makes it empty.
class Canvas {
public:
    Canvas(int width, int height, Rgb fill = kTransparent);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const;         // outside the canvas: transparent
    void set(int x, int y, Rgb colour); // outside the canvas: ignored

    void fill(Rgb colour);
    void fillRect(int x, int y, int w, int h, Rgb colour);

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// One bitmap of a module: its resource id and picture.
struct Bitmap {
    int id;
    Canvas picture;
};

// An 8-bit BMP file with a 256-entry colour table (bottom-up rows, no
// compression). The table holds the picture's colours in ascending RGB order
// (so pure black, when present, is entry 0) and zeros after them. Fails if
// the picture is empty or has more than 256 colours.
bool encodeBmp(const Canvas& picture, std::vector<std::uint8_t>* file, std::string* error);
inline constexpr std::size_t kBmpFileHeaderSize = 14;

// encodeBmp, written to `path` through a temporary file and a rename.
bool writeBmp(const std::string& path, const Canvas& picture, std::string* error);

// Writes everything a module build takes from a gauge's art into `folder`
// (created if missing): one `<id>.bmp` per bitmap, `bitmaps.rc` naming them by
// absolute path for the resource compiler, and `resources.bin`, the bundle a
// native module embeds (see bundle.h), entries in ascending id order. Ids must
// be unique and within 1..65535. Each file is written whole or not at all.
bool writeModuleArt(const std::string& folder, const std::vector<Bitmap>& bitmaps,
                    std::string* error);

// The art tool's whole command line: `<tool> <gauge name> <output folder>`.
// `draw` returns the gauge's bitmaps, or none for an unknown gauge name.
// Exits 0 when written (or for --help), 2 for bad arguments or an unknown
// gauge, 1 when the files cannot be written.
int artToolMain(int argc, char** argv, std::vector<Bitmap> (*draw)(std::string_view gaugeName));

} // namespace k729::art
