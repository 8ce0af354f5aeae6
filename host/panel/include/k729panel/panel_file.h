// A panel: the host's configuration of where each gauge sits on the panel,
// read from a small text file (the format is described in panel_file.cpp and
// in the README).
#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "k729base/error.h"
#include "k729render/picture.h"

namespace k729::panel {

// Larger panels are refused: frames are held in memory whole.
inline constexpr int kMaxPanelSide = 4096;

struct PanelGauge {
    std::string module; // file name, relative to the module folder unless absolute
    std::string name;   // the gauge name the module's header must carry
    int x = 0, y = 0, width = 0, height = 0;
    int line = 0; // where the panel file places it
};

// A background picture a panel file names: a PNG of the panel's size.
struct PanelPicture {
    std::string file; // as the panel file names it; empty: none
    int line = 0;
    std::shared_ptr<cairo_surface_t> surface; // ARGB32, once read (readPicture)
};

// The largest background picture file read.
inline constexpr std::size_t kMaxPictureBytes = 64 << 20;

struct Panel {
    std::string source; // the file name errors and reports use
    int width = 0, height = 0;
    render::Rgb background{32, 32, 32}; // painted first, under the picture
    PanelPicture picture;
    std::vector<PanelGauge> gauges; // in drawing order: later ones on top
    // The background as drawn for the last picture size and lighting asked
    // for, kept by the drawing (panel_view.cpp): it never changes.
    struct PaintedBackground;
    mutable std::shared_ptr<PaintedBackground> painted;
};

// Every error reads "SOURCE:LINE: what" (or "SOURCE: what" for the file as a
// whole). The text alone: a background picture is named, not read.
ErrorOr<Panel> parsePanel(std::string_view text, const std::string& source);

// Where the files a panel names are read: the whole of file `name` (as the
// panel gives it) of at most `maxBytes`, or an error naming it.
using PanelFiles =
    std::function<ErrorOr<std::string>(const std::string& name, std::size_t maxBytes)>;
// Files relative to the folder of the panel file at `panelPath`, through the
// host's input checks (regular files only, the size capped).
PanelFiles filesBeside(const std::string& panelPath);

// Reads and decodes the picture the panel names, if any: a PNG of exactly
// the panel's size. Errors name the panel line.
ErrorOr<void> readPicture(Panel& panel, const PanelFiles& files);

// The panel file at `path` and the picture beside it.
ErrorOr<Panel> readPanel(const std::string& path);

// A colour written #RRGGBB, or none.
std::optional<render::Rgb> parseColour(std::string_view text);

// The whole of a small text file; the error names the file.
ErrorOr<std::string> readTextFile(const std::string& path);

// A record of a panel or scenario with `count` fields where its form, given
// as the error shows it, has `n`.
ErrorOr<void> expectFieldCount(std::size_t count, std::size_t n, const char* form);

// "SOURCE:LINE: message"
std::string located(const std::string& source, int line, const std::string& message);

// The first line of `text` without its line end (LF, CRLF or CR); `text` keeps the rest.
std::string_view takeLine(std::string_view& text);
// The text without the UTF-8 byte order mark some editors put first; an
// error for a UTF-16 file, which no line of it would otherwise say.
ErrorOr<std::string_view> textOf(std::string_view text, const std::string& source);

} // namespace k729::panel
