// Panel files. One statement a line, fields separated by blanks:
//
//   # the K729 front panel               a line starting with # is a comment
//   panel 940 400                        the panel's width and height in pixels, once
//   background #2b2f33                   its colour (optional; #202020 when absent)
//   background k729-background.png       a picture over the colour (optional)
//   gauge QT_K729_PFD.gau QT_K729_PFD 24 48 189 166
//         module file     gauge name  x  y  width height
//
// Blank lines are ignored; a comment takes a whole line (a colour starts
// with # too, so there are none at the end of a line). Gauges are drawn in
// the order of their lines, later ones on top, and must lie inside the
// panel. A module file is named once: the host loads a module once, and a
// module carries one gauge. The width and height are the gauge's own size
// (its background bitmap): the panel states them so that a gauge whose module
// is not built yet still has a place, and a built one is checked against them.
//
// The background is at most one colour and one picture: the colour is painted
// first and the picture over it, so that what the picture leaves transparent
// shows the colour. The picture is a PNG of exactly the panel's size, named
// relative to the panel file's folder (unless absolute), ending in ".png"
// so that a mistyped colour is not taken for a file.
#include "k729panel/panel_file.h"

#include "k729base/quoted.h"
#include "k729core/files.h"
#include "k729render/png.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>

namespace k729::panel {
namespace {

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t", at);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

bool wholeNumber(std::string_view text, int& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool pictureName(std::string_view text) {
    constexpr std::string_view kEnd = ".png";
    if (text.size() <= kEnd.size()) return false;
    const std::string_view end = text.substr(text.size() - kEnd.size());
    for (std::size_t i = 0; i < kEnd.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != kEnd[i]) return false;
    return true;
}

} // namespace

std::optional<render::Rgb> parseColour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (error != std::errc() || end != text.data() + 7) return std::nullopt;
    return render::Rgb{static_cast<std::uint8_t>(value >> 16),
                       static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

ErrorOr<void> expectFieldCount(std::size_t count, std::size_t n, const char* form) {
    if (count == n) return {};
    return Error{std::string("expected \"") + form + "\""};
}

std::string located(const std::string& source, int line, const std::string& message) {
    return source + ":" + std::to_string(line) + ": " + message;
}

std::string_view takeLine(std::string_view& text) {
    // LF, CRLF and a lone CR (old Mac editors) all end a line.
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
    } else {
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return line;
}

namespace {

// UTF-16 without its byte order mark: text of which every other byte is
// NUL (nearly every one, in the first few characters), the high bytes of
// Latin characters.
bool looksLikeUtf16(std::string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), 64) & ~std::size_t{1};
    if (n == 0) return false;
    std::size_t even = 0, odd = 0; // NUL bytes at even and at odd offsets
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] == '\0') ++(i % 2 ? odd : even);
    const std::size_t units = n / 2;
    return (4 * odd >= 3 * units && 4 * even < units) || (4 * even >= 3 * units && 4 * odd < units);
}

} // namespace

ErrorOr<std::string_view> textOf(std::string_view text, const std::string& source) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") || looksLikeUtf16(text))
        return Error{source + ": the file looks like UTF-16 text; save it as UTF-8 (or ASCII)"};
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
    return text;
}

ErrorOr<std::string> readTextFile(const std::string& path) {
    // Panels and scenarios are a few kilobytes; anything far larger is a mistake.
    constexpr std::size_t kMaxBytes = 16 << 20;
    return core::readInputFile(path, kMaxBytes);
}

namespace {

// What the statements read so far made: the panel, and the lines that later
// statements name when they repeat one.
struct PanelReader {
    Panel panel;
    int line = 0; // of the statement being read
    int panelLine = 0, colourLine = 0;
    std::map<std::string, int, std::less<>> modules, names;
};

using Fields = std::vector<std::string_view>;

ErrorOr<void> readPanelSize(PanelReader& r, const Fields& f) {
    TRY(expectFieldCount(f.size(), 3, "panel WIDTH HEIGHT"));
    if (r.panelLine)
        return Error{"a second panel line (the first is line " + std::to_string(r.panelLine) + ")"};
    Panel& panel = r.panel;
    if (!wholeNumber(f[1], panel.width) || !wholeNumber(f[2], panel.height) || panel.width < 1 ||
        panel.height < 1 || panel.width > kMaxPanelSide || panel.height > kMaxPanelSide)
        return Error{"the panel's width and height must be whole numbers from 1 to " +
                     std::to_string(kMaxPanelSide)};
    r.panelLine = r.line;
    return {};
}

ErrorOr<void> readBackground(PanelReader& r, const Fields& f) {
    TRY(expectFieldCount(f.size(), 2, "background #RRGGBB\" or \"background FILE.png"));
    const std::string_view value = f[1];
    if (value.front() == '#') {
        if (r.colourLine)
            return Error{"a second background colour (the first is line " +
                         std::to_string(r.colourLine) + ")"};
        const std::optional<render::Rgb> colour = parseColour(value);
        if (!colour) return Error{quotedField(value) + " is not a colour #RRGGBB"};
        r.panel.background = *colour;
        r.colourLine = r.line;
        return {};
    }
    if (!pictureName(value))
        return Error{quotedField(value) + " is neither a colour #RRGGBB nor a picture FILE.png"};
    if (r.panel.picture.line)
        return Error{"a second background picture (the first is line " +
                     std::to_string(r.panel.picture.line) + ")"};
    r.panel.picture = {std::string(value), r.line, nullptr};
    return {};
}

ErrorOr<void> readGauge(PanelReader& r, const Fields& f) {
    TRY(expectFieldCount(f.size(), 7, "gauge MODULE-FILE GAUGE-NAME X Y WIDTH HEIGHT"));
    PanelGauge gauge{std::string(f[1]), std::string(f[2]), 0, 0, 0, 0, r.line};
    const char* what[] = {"X", "Y", "WIDTH", "HEIGHT"};
    int* into[] = {&gauge.x, &gauge.y, &gauge.width, &gauge.height};
    for (int i = 0; i < 4; ++i)
        if (!wholeNumber(f[3 + i], *into[i]) || *into[i] < (i < 2 ? 0 : 1) ||
            *into[i] > kMaxPanelSide)
            return Error{std::string(what[i]) + " " + quotedField(f[3 + i]) +
                         " is not a whole number from " + (i < 2 ? "0" : "1") + " to " +
                         std::to_string(kMaxPanelSide)};
    if (auto [it, fresh] = r.modules.emplace(gauge.module, r.line); !fresh)
        return Error{"module " + quotedName(gauge.module) + " is placed twice (first on line " +
                     std::to_string(it->second) + "); a module carries one gauge"};
    if (auto [it, fresh] = r.names.emplace(gauge.name, r.line); !fresh)
        return Error{"gauge " + gauge.name + " is placed twice (first on line " +
                     std::to_string(it->second) + ")"};
    r.panel.gauges.push_back(std::move(gauge));
    return {};
}

struct StatementKind {
    std::string_view name;
    ErrorOr<void> (*read)(PanelReader&, const Fields&);
};

constexpr StatementKind kStatementKinds[] = {
    {"panel", readPanelSize},
    {"background", readBackground},
    {"gauge", readGauge},
};

// One statement, by the handler of its keyword (its first field).
ErrorOr<void> readStatement(PanelReader& r, const Fields& f) {
    for (const StatementKind& kind : kStatementKinds)
        if (kind.name == f[0]) return kind.read(r, f);
    return Error{"unknown statement " + quotedField(f[0]) +
                 " (expected panel, background or gauge)"};
}

// What a statement's error adds of its line: a # after the statement, taken
// for a comment (past where a colour may stand), and a character that looks
// like a blank, or shows nothing, but is no blank between fields.
std::string hintsOf(std::string_view line, const Fields& f) {
    std::string hints;
    const std::size_t colourAt = f[0] == "background" ? 1 : f.size();
    for (std::size_t i = 1; i < f.size(); ++i)
        if (f[i].front() == '#' && i != colourAt) {
            hints += "; comments take whole lines (a line starting with #)";
            break;
        }
    if (const std::string note = hiddenCharacterNote(line); !note.empty()) hints += "; " + note;
    return hints;
}

// After the last statement: the size was given and every gauge lies inside it.
ErrorOr<void> checkPlaces(const Panel& panel, int panelLine, const std::string& source) {
    if (!panelLine) return Error{source + ": no \"panel WIDTH HEIGHT\" line"};
    for (const PanelGauge& g : panel.gauges)
        if (g.x + g.width > panel.width || g.y + g.height > panel.height)
            return Error{located(source, g.line,
                                 "gauge " + g.name + " (" + std::to_string(g.x) + ", " +
                                     std::to_string(g.y) + ", " + std::to_string(g.width) + "x" +
                                     std::to_string(g.height) + ") reaches beyond the " +
                                     std::to_string(panel.width) + "x" +
                                     std::to_string(panel.height) + " panel")};
    return {};
}

} // namespace

ErrorOr<Panel> parsePanel(std::string_view text, const std::string& source) {
    PanelReader r;
    r.panel.source = source;
    text = TRY(textOf(text, source));
    while (!text.empty()) {
        ++r.line;
        const std::string_view line = takeLine(text);
        const Fields f = fieldsOf(line);
        if (f.empty() || f[0].front() == '#') continue;
        if (ErrorOr<void> read = readStatement(r, f); read.isError())
            return Error{located(source, r.line, read.error().message + hintsOf(line, f))};
    }
    TRY(checkPlaces(r.panel, r.panelLine, source));
    return std::move(r.panel);
}

PanelFiles filesBeside(const std::string& panelPath) {
    const std::filesystem::path folder = std::filesystem::path(panelPath).parent_path();
    return [folder](const std::string& name, std::size_t maxBytes) {
        const std::filesystem::path file(name);
        const std::filesystem::path path = file.is_absolute() ? file : folder / file;
        return core::readInputFile(path.string(), maxBytes);
    };
}

ErrorOr<void> readPicture(Panel& panel, const PanelFiles& files) {
    PanelPicture& picture = panel.picture;
    if (picture.file.empty()) return {};
    auto fail = [&](const std::string& what) {
        return Error{located(panel.source, picture.line, what)};
    };
    // The reader's errors start with the path it tried.
    ErrorOr<std::string> bytes = files(picture.file, kMaxPictureBytes);
    if (bytes.isError())
        return fail("cannot read the background picture: " + bytes.error().message);
    const std::string& png = bytes.value();
    const std::string named = "background picture " + quotedName(picture.file);
    ErrorOr<render::Surface> decoded = render::decodePng(
        {reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, kMaxPanelSide);
    if (decoded.isError()) return fail(named + ": " + decoded.error().message);
    const int width = cairo_image_surface_get_width(decoded.value().get());
    const int height = cairo_image_surface_get_height(decoded.value().get());
    if (width != panel.width || height != panel.height)
        return fail(named + " is " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels; the panel is " + std::to_string(panel.width) + "x" +
                    std::to_string(panel.height));
    picture.surface.reset(decoded.release().release(), cairo_surface_destroy);
    return {};
}

ErrorOr<Panel> readPanel(const std::string& path) {
    const std::string text = TRY(readTextFile(path));
    Panel panel = TRY(parsePanel(text, path));
    TRY(readPicture(panel, filesBeside(path)));
    return panel;
}

} // namespace k729::panel
