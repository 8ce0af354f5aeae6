// Every readout of the instruments read back from its picture by an OCR
// engine (tesseract), as a pilot reads it off the screen. Each row is a state
// run through the module as `gaugehost render` runs it; every text element
// that is shown is then read from the gauge's picture on the dark screen and
// must say what its text puts inside its box: the characters whose glyphs the
// renderer's layout places inside the box and the gauge, less those that
// pictures drawn after the text hide for the most part (the altitude drum's
// backing hides the readout's last two digits on purpose). A glyph cut, too
// faint, run into its neighbour or a symbol, or a character out of its place
// reads as something else. Spaces are not compared: the engine does not see
// a gap of two pixels.
//
// Every text is read at twice the panel's scale, where a zoomed gauge draws
// its texts at the zoom's resolution. At the panel's own scale the engine
// reads the texts of an em of kLegibleEm pixels or more (the HSI's readouts,
// the buttons' labels); the display's and the strip's texts, 7 to 9.4 pixels
// with digits 5 to 6 pixels tall, it misreads three in ten there (a 6 for a
// 5 or an 8, a 3 for a 9, a dropped point), where a person zooms in.
//
// The engine may read any digit, and besides only the other characters of
// the text it reads: the letters and digits of one shape (0 and O, 1 and I)
// are then no question, while every digit is still read for what it is. It
// reads no line made only of hyphens: the strip's dashes are counted as
// strokes of the text's colour instead.
//
// The row also says what a pilot reads in each box, so that a layout that
// pushes a character out of its box fails even where the picture reads.
// Each readout is read with the other texts left out of the picture (several
// share a box; long boxes reach over their neighbours); that no two shown
// texts put ink on each other is checked from the layout instead.
//
// On a failure the cropped picture and what the engine was given are left in
// K729_READOUTS_OUT.
#include <allheaders.h>
#include <cairo.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "k729/element.h"
#include "k729art/palette.h"
#include "k729core/element_results.h"
#include "k729core/text_encoding.h"
#include "k729plan/planned_session.h"
#include "k729plan/values.h"
#include "k729render/fonts.h"
#include "k729render/picture.h"
#include "k729render/render.h"
#include "k729render/session_view.h"
#include "k729render/text.h"

namespace k729 {
namespace {

namespace fs = std::filesystem;
using core::ElementState;

struct State {
    const char* name;
    const char* gauge;
    std::vector<const char*> settings; // TOKEN=VALUE, as --set takes them
    // What each shown text element shows, in drawing order, runs of spaces
    // as one.
    std::vector<const char*> shown;
};

void PrintTo(const State& s, std::ostream* out) {
    *out << s.name;
}

const State kStates[] = {
    // The display, in drawing order: the altitude readout (the first three
    // digits; the drum shows the last two), the top-left and top-right
    // readouts, the one lateral mode shown (HDG, NAV, APR, LOC), ALT, FD,
    // THR, the MACH label, G/S, vs, Mach, RA, Hp, IAS.
    {"pfd_cruise",
     "QT_K729_PFD",
     {"altitude=1280", "selected-speed=3000", "selected-altitude=5000", "heading-mode=1",
      "altitude-hold=1", "flight-director=1", "thrust-mode=1", "vertical-speed=-500",
      "outside-air-temperature=15", "ground-speed=100", "radio-height=100",
      "pressure-setting=29.92", "airspeed=250.4"},
     {"012", "3000", "05000", "HDG", "ALT", "FD", "THR", "MACH", "vs -500", "0.3", "RA 328",
      "029.9 Hp", "250 IAS"}},
    {"pfd_long_values",
     "QT_K729_PFD",
     {"altitude=41000", "selected-speed=99999", "selected-altitude=99999", "nav-mode=1",
      "vertical-speed=-10000", "outside-air-temperature=15", "ground-speed=340",
      "radio-height=10000", "pressure-setting=1013.25", "airspeed=625"},
     {"410", "99999", "99999", "NAV", "MACH", "vs -10000", "1.0", "RA 32808", "1013.2 Hp",
      "625 IAS"}},
    {"pfd_negative_values",
     "QT_K729_PFD",
     {"altitude=-50", "selected-speed=-20", "selected-altitude=-5", "vertical-speed=9900",
      "radio-height=-1", "pressure-setting=-1", "airspeed=-5", "outside-air-temperature=-56.5",
      "ground-speed=250"},
     {"-00", "-20", "-0005", "MACH", "vs 9900", "0.8", "RA -3", "-01.0 Hp", "-05 IAS"}},
    {"pfd_approach",
     "QT_K729_PFD",
     {"altitude=350", "mach-mode=1", "approach-mode=1", "loc-deviation=0.2", "gs-deviation=0",
      "glideslope-valid=1", "radio-height=60", "vertical-speed=-700", "airspeed=140",
      "pressure-setting=29.92"},
     {"003", "00000", "MACH", "LOC", "G/S", "vs -700", "0.0", "RA 197", "029.9 Hp", "140 IAS"}},
    {"pfd_approach_off_localiser",
     "QT_K729_PFD",
     {"altitude=2000", "approach-mode=1", "loc-deviation=0.9", "radio-height=300", "on-ground=1",
      "vertical-speed=0", "airspeed=180"},
     {"020", "0", "00000", "APR", "MACH", "vs 0000", "0.0", "RA 0", "000.0 Hp", "180 IAS"}},

    // The strip, in drawing order: GS, TAS, wind direction with its degree
    // sign and speed, ILS or VOR L, the host's text, CRS, the DME2 label and
    // its dashes or distance, the DME1 dashes, label and distance.
    {"nd_vor_dashes",
     "QT_K729_ND_Data",
     {"ground-speed=100", "wind-direction=270", "heading=250", "wind-speed=15.9",
      "nav-frequency=int:0x1380", "nav-ident=text:KV", "course=45", "dme1=-1", "dme2=-1"},
     {"GS 194", "TAS 209", "270°/", "016", "VOR L", "KV", "CRS 045", "DME2", "------", "------",
      "DME1"}},
    {"nd_ils_dme",
     "QT_K729_ND_Data",
     {"ground-speed=62.5", "wind-direction=5", "wind-speed=7", "nav-frequency=int:0x1095",
      "nav-ident=text:ZW", "course=90", "dme1=12.34", "dme2=30.2"},
     {"GS 121", "TAS 128", "005°/", "007", "ILS", "ZW", "CRS 090", "DME2", "30.2", "DME1", "12.3"}},
    {"nd_long_values",
     "QT_K729_ND_Data",
     {"ground-speed=635.3", "wind-direction=359.6", "wind-speed=128", "nav-frequency=int:0x1200",
      "nav-ident=text:MX", "course=359.6", "dme1=123.4", "dme2=99.9"},
     {"GS 1234", "TAS 1234", "360°/", "128", "VOR L", "MX", "CRS 360", "DME2", "99.9", "DME1",
      "123.4"}},
    {"nd_zero",
     "QT_K729_ND_Data",
     {"ground-speed=0", "wind-direction=0", "wind-speed=0", "nav-frequency=int:0x1195",
      "nav-ident=text:D", "course=0", "dme1=0", "dme2=0"},
     {"GS 000", "TAS 000", "000°/", "000", "ILS", "D", "CRS 000", "DME2", "DME1"}},

    // The HSI: heading, course, selected heading.
    {"hsi_north",
     "QT_ORV_HSI",
     {"heading=0", "course=0", "selected-heading=0"},
     {"000", "000", "000"}},
    {"hsi_southwest",
     "QT_ORV_HSI",
     {"heading=225.4", "course=45", "selected-heading=90"},
     {"225", "045", "090"}},
    {"hsi_long_values",
     "QT_ORV_HSI",
     {"heading=359.6", "course=318", "selected-heading=181"},
     {"360", "318", "181"}},
    {"hsi_negative",
     "QT_ORV_HSI",
     {"heading=-5", "course=-10", "selected-heading=-1"},
     {"-05", "-10", "-01"}},

    // The buttons' labels over the dark and the lit lamp: whatever the value,
    // only the label stands in the box.
    {"gen2_dark", "QT_K729_Gen2Btn", {"generator-2=0"}, {"GEN2"}},
    {"gen2_lit", "QT_K729_Gen2Btn", {"generator-2=1"}, {"GEN2"}},
    {"gen2_other_value", "QT_K729_Gen2Btn", {"generator-2=2"}, {"GEN2"}},
    {"batt_dark", "QT_K729_BattBtn", {"battery=0"}, {"BAT"}},
    {"batt_lit", "QT_K729_BattBtn", {"battery=1"}, {"BAT"}},
    {"batt_other_value", "QT_K729_BattBtn", {"battery=-1"}, {"BAT"}},
};

// What the engine may read in any text: the digits, the point, the sign.
constexpr const char* kNumbers = "0123456789.- ";

// The scales a pilot sees the gauges at: the panel's, and the bench's zoom.
constexpr int kPanelScale = 1, kZoomScale = 2;
// The smallest em the engine reads at the panel's scale, in pixels.
constexpr double kLegibleEm = 11.0;

// The pixels of the picture round the readout's ink that are read with it,
// in gauge pixels: enough to see a glyph that stands out of its place, too
// few to reach a neighbour.
constexpr int kMargin = 2;
// The engine reads best when the em is about this many pixels.
constexpr double kReadEm = 56;
// A glyph more than this much under pictures drawn after it is not shown:
// the altitude drum's backing hides the readout's last two digits on purpose.
constexpr double kHiddenShare = 0.5;

struct Rect {
    double left, top, right, bottom;

    bool empty() const { return right <= left || bottom <= top; }
    Rect meet(const Rect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    Rect join(const Rect& o) const {
        if (empty()) return o;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
};

// Runs of white space as one space, none at the ends.
std::string collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

struct PixDeleter {
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

std::uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v,
                cairo_image_surface_get_data(s) +
                    static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s) + 4 * x,
                4);
    return v;
}

// One engine for the whole run: loading its model is the slow part.
class Reader {
public:
    static Reader& shared() {
        static Reader reader;
        return reader;
    }
    bool ready() const { return ready_; }

    // The text on the line, reading only `allowed` characters. Where it finds
    // no line at all it reads the picture as one raw line.
    std::string read(PIX* picture, const std::string& allowed) {
        api_.SetVariable("tessedit_char_whitelist", allowed.c_str());
        for (tesseract::PageSegMode mode : {tesseract::PSM_SINGLE_LINE, tesseract::PSM_RAW_LINE}) {
            api_.SetPageSegMode(mode);
            api_.SetImage(picture);
            std::unique_ptr<char[]> text(api_.GetUTF8Text());
            const std::string got = text ? std::string(text.get()) : std::string();
            if (got.find_first_not_of(" \n") != std::string::npos) return got;
        }
        return {};
    }

private:
    Reader() {
        // A readout is no word of a language: no dictionaries.
        const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg"};
        const std::vector<std::string> values = {"0", "0"};
        ready_ = api_.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                           false) == 0;
        if (!ready_) return;
        api_.SetVariable("user_defined_dpi", "300");
        api_.SetVariable("debug_file", "/dev/null");
    }
    ~Reader() { api_.End(); }

    tesseract::TessBaseAPI api_;
    bool ready_ = false;
};

// A shown text element: where its text may show and what shows of it.
struct Readout {
    std::size_t index; // in the session's elements
    std::string text;  // what its glyphs inside the box say (UTF-8, spaces collapsed)
    Rect area;         // its box, within the gauge
    Rect ink;          // of those glyphs
    std::vector<Rect> glyphs;
    double em;
};

// The separate strokes of ink (pixels brighter than halfway to white) in the
// crop of a picture drawn at `scale`, touching side by side or corner to
// corner.
int strokesIn(cairo_surface_t* picture, const Rect& crop, int scale) {
    const int x0 = static_cast<int>(crop.left) * scale, y0 = static_cast<int>(crop.top) * scale;
    const int w = static_cast<int>(crop.right - crop.left) * scale;
    const int h = static_cast<int>(crop.bottom - crop.top) * scale;
    auto ink = [&](int x, int y) {
        const std::uint32_t v = pixelAt(picture, x0 + x, y0 + y);
        return 0.299 * ((v >> 16) & 0xFF) + 0.587 * ((v >> 8) & 0xFF) + 0.114 * (v & 0xFF) > 128;
    };
    std::vector<bool> seen(static_cast<std::size_t>(w) * h);
    int strokes = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (seen[y * w + x] || !ink(x, y)) continue;
            ++strokes;
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[y * w + x] = true;
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx]) continue;
                        if (!ink(nx, ny)) continue;
                        seen[ny * w + nx] = true;
                        todo.push_back({nx, ny});
                    }
            }
        }
    return strokes;
}

// The elements' results with every text but the one at `keep` emptied.
std::vector<core::ElementState> onlyText(const std::vector<core::ElementState>& items,
                                         std::size_t keep) {
    std::vector<core::ElementState> out = items;
    for (std::size_t j = 0; j < out.size(); ++j)
        if (j != keep && out[j].element->kind == ElementKind::StringElement)
            out[j].result = core::TextResult{};
    return out;
}

class Readouts : public testing::TestWithParam<State> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Reader::shared().ready()) << "tesseract did not load its English model";
        const State& s = GetParam();
        module = std::string(K729_MODULE_DIR) + "/" + s.gauge + ".gau";
        plan::SessionPlan plan;
        plan.sound = core::SoundMode::Absent;
        for (const char* setting : s.settings) {
            ErrorOr<plan::Assignment> a = plan::parseAssignment(setting);
            ASSERT_FALSE(a.isError()) << setting << ": " << a.error().message;
            plan.steps.push_back(plan::SetStep{a.value()});
        }
        auto opened = plan::PlannedSession::open(module, plan);
        ASSERT_FALSE(opened.isError()) << opened.error().message;
        run = opened.release();
        ASSERT_EQ(run->errors(), std::vector<std::string>{});
        ErrorOr<render::PictureMap> read = render::readModuleBitmaps(module);
        ASSERT_FALSE(read.isError()) << read.error().message;
        bitmaps = read.release();
        items = run->session().elements();
        size = render::gaugeSize(items, *bitmaps);
        const ErrorOr<render::FontResolver*> shared = render::FontResolver::shared();
        ASSERT_FALSE(shared.isError()) << shared.error().message;
        fonts = shared.value();
    }

    render::Surface draw(const std::vector<core::ElementState>& what, int scale, bool onScreen) {
        render::DrawOptions options;
        options.scale = scale;
        options.size = size;
        options.fonts = fonts;
        if (onScreen) {
            constexpr Rgb s = art::palette::kScreen;
            options.background = {s.r / 255.0, s.g / 255.0, s.b / 255.0, 1.0};
        }
        render::Rendering r = render::renderGauge(what, *bitmaps, options);
        EXPECT_EQ(r.report.problems, std::vector<std::string>{});
        cairo_surface_flush(r.surface.get());
        return std::move(r.surface);
    }

    // The share of the pixels under `ink` that `cover` hides (is opaque on).
    static double coveredShare(cairo_surface_t* cover, const Rect& ink) {
        const int w = cairo_image_surface_get_width(cover),
                  h = cairo_image_surface_get_height(cover);
        const int x0 = std::max(0, static_cast<int>(std::floor(ink.left)));
        const int y0 = std::max(0, static_cast<int>(std::floor(ink.top)));
        const int x1 = std::min(w, static_cast<int>(std::ceil(ink.right)));
        const int y1 = std::min(h, static_cast<int>(std::ceil(ink.bottom)));
        int covered = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                ++all;
                if ((pixelAt(cover, x, y) >> 24) == 0xFF) ++covered;
            }
        return all ? static_cast<double>(covered) / all : 0.0;
    }

    // What shows of the text element at `index`, from its text and the layout.
    std::optional<Readout> readoutOf(std::size_t index) {
        const core::ElementState& item = items[index];
        const auto& e = as<StringElement>(*item.element);
        const auto* result = std::get_if<core::TextResult>(&item.result);
        if (!result) {
            ADD_FAILURE() << "element " << index << " has no text result";
            return std::nullopt;
        }
        const Extent box{e.boxSize.w, e.boxSize.h};
        ErrorOr<render::SetText> set =
            render::setText(*fonts, std::string_view(e.fontName, sizeof e.fontName), e.fontWeight,
                            box, result->text);
        if (set.isError()) {
            ADD_FAILURE() << set.error().message;
            return std::nullopt;
        }
        Readout r{index, "", {}, {0, 0, 0, 0}, {}, set.value().em};
        const double x = e.base.position.x, y = e.base.position.y;
        r.area = Rect{x, y, x + box.w, y + box.h}.meet(
            {0, 0, static_cast<double>(size.w), static_cast<double>(size.h)});

        // What is drawn after the text, without the other texts: the pictures
        // that may cover it.
        std::vector<core::ElementState> later = onlyText(items, items.size());
        later.erase(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        render::Surface cover = draw(later, 1, false);

        std::string shown; // code page 1252
        std::size_t byte = 0;
        for (const render::SetText::Run& run : set.value().runs)
            for (const cairo_glyph_t& glyph : run.glyphs) {
                const char c = result->text[byte++];
                render::SetText one{{{run.font, {glyph}}}, set.value().em, set.value().baseline};
                const std::vector<render::Ink> ink = render::inkOf(one);
                if (ink.empty()) {
                    shown += ' ';
                    continue;
                }
                const Rect at{x + ink[0].left, y + ink[0].top, x + ink[0].right, y + ink[0].bottom};
                if (at.meet(r.area).empty() || coveredShare(cover.get(), at) > kHiddenShare) {
                    shown += ' ';
                    continue;
                }
                shown += c;
                r.glyphs.push_back(at);
                r.ink = r.ink.join(at);
            }
        r.text = collapsed(core::cp1252ToUtf8(shown));
        return r;
    }

    // The readout's part of the picture, made ready for the engine: its ink
    // and a margin, grey, dark on light at full contrast, enlarged with
    // smoothing, a white border round it.
    PixPtr prepared(cairo_surface_t* picture, const Readout& r, int scale, Rect* crop) {
        *crop = Rect{std::floor(r.ink.left) - kMargin, std::floor(r.ink.top) - kMargin,
                     std::ceil(r.ink.right) + kMargin, std::ceil(r.ink.bottom) + kMargin}
                    .meet(r.area);
        const int x0 = static_cast<int>(crop->left) * scale;
        const int y0 = static_cast<int>(crop->top) * scale;
        const int w = static_cast<int>(crop->right - crop->left) * scale;
        const int h = static_cast<int>(crop->bottom - crop->top) * scale;
        std::vector<int> dark(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = pixelAt(picture, x0 + x, y0 + y);
                const double luminance =
                    0.299 * ((v >> 16) & 0xFF) + 0.587 * ((v >> 8) & 0xFF) + 0.114 * (v & 0xFF);
                dark[static_cast<std::size_t>(y) * w + x] = 255 - static_cast<int>(luminance);
            }
        const auto [low, high] = std::minmax_element(dark.begin(), dark.end());
        const int lo = *low, range = std::max(1, *high - *low);
        PixPtr grey(pixCreate(w, h, 8));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixSetPixel(grey.get(), x, y,
                            static_cast<l_uint32>((dark[static_cast<std::size_t>(y) * w + x] - lo) *
                                                  255 / range));
        // White round it before it is enlarged, so that the glyphs at the
        // edges are smoothed as the others are.
        PixPtr padded(pixAddBorder(grey.get(), static_cast<int>(std::ceil(r.em * scale / 2)), 255));
        const float zoom = static_cast<float>(kReadEm / (r.em * scale));
        return PixPtr(pixScaleGrayLI(padded.get(), zoom, zoom));
    }

    // Leaves the cropped picture and what the engine was given in
    // K729_READOUTS_OUT; returns the first one's path.
    static std::string keep(cairo_surface_t* picture, const Rect& crop, int scale, PIX* given,
                            const std::string& name) {
        const fs::path out = K729_READOUTS_OUT;
        fs::create_directories(out);
        const int w = static_cast<int>(crop.right - crop.left) * scale;
        const int h = static_cast<int>(crop.bottom - crop.top) * scale;
        const render::Surface part(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        {
            const render::Context cr(cairo_create(part.get()));
            cairo_set_source_surface(cr.get(), picture, -crop.left * scale, -crop.top * scale);
            cairo_paint(cr.get());
        }
        cairo_surface_write_to_png(part.get(), (out / (name + ".png")).c_str());
        pixWrite((out / (name + "-read.png")).c_str(), given, IFF_PNG);
        return (out / (name + ".png")).string();
    }

    std::string module;
    std::unique_ptr<plan::PlannedSession> run;
    std::optional<render::PictureMap> bitmaps;
    std::vector<core::ElementState> items;
    Extent size{};
    render::FontResolver* fonts = nullptr;
};

TEST_P(Readouts, ReadBackAsTheirBoxesShowThem) {
    const State& s = GetParam();
    std::vector<Readout> readouts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Element& e = *items[i].element;
        if (e.kind != ElementKind::StringElement || (e.drawFlags & HiddenFlag)) continue;
        std::optional<Readout> r = readoutOf(i);
        ASSERT_TRUE(r);
        if (!r->text.empty()) readouts.push_back(std::move(*r));
    }

    std::vector<std::string> shown;
    for (const Readout& r : readouts)
        shown.push_back(r.text);
    EXPECT_EQ(shown, std::vector<std::string>(s.shown.begin(), s.shown.end()))
        << "the texts inside their boxes are not what a pilot should read";

    // Shown texts keep off each other: each is read alone below.
    for (std::size_t a = 0; a < readouts.size(); ++a)
        for (std::size_t b = a + 1; b < readouts.size(); ++b)
            for (const Rect& ga : readouts[a].glyphs)
                for (const Rect& gb : readouts[b].glyphs)
                    EXPECT_TRUE(ga.meet(gb).empty())
                        << "\"" << readouts[a].text << "\" and \"" << readouts[b].text
                        << "\" put ink on each other";

    for (int scale : {kZoomScale, kPanelScale})
        for (const Readout& r : readouts) {
            if (scale == kPanelScale && r.em < kLegibleEm) continue;
            render::Surface picture = draw(onlyText(items, r.index), scale, true);
            Rect crop;
            PixPtr given = prepared(picture.get(), r, scale, &crop);
            std::string read;
            if (r.text.find_first_not_of('-') == std::string::npos) {
                read = std::string(strokesIn(picture.get(), crop, scale), '-');
            } else {
                std::string allowed = kNumbers;
                for (char c : r.text)
                    if (allowed.find(c) == std::string::npos) allowed += c;
                read = collapsed(Reader::shared().read(given.get(), allowed));
            }
            if (withoutSpaces(read) == withoutSpaces(r.text)) continue;
            const std::string name =
                std::string(s.name) + "-" + std::to_string(r.index) + "-x" + std::to_string(scale);
            ADD_FAILURE() << "\"" << r.text << "\" (element " << r.index << ") reads \"" << read
                          << "\" at scale " << scale << "; the picture: "
                          << keep(picture.get(), crop, scale, given.get(), name);
        }
}

INSTANTIATE_TEST_SUITE_P(Instruments, Readouts, testing::ValuesIn(kStates),
                         [](const testing::TestParamInfo<State>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace k729
