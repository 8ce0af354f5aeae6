#include "k729render/fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace k729::render {

struct FontResolver::Config {
    FcConfig* fc = nullptr;
    ~Config() {
        if (fc) FcConfigDestroy(fc);
    }
};

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

std::string stringOf(const FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// The best face of the private configuration for a name and weight.
PatternPtr match(FcConfig* config, const std::string& name, std::uint32_t weight) {
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Text elements give CSS-like weights; fontconfig has its own scale.
    const double css = weight == 0 ? 400.0 : weight > 1000 ? 1000.0 : static_cast<double>(weight);
    FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(css));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return nullptr;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr found(FcFontMatch(config, pattern.get(), &result));
    if (!found || result != FcResultMatch || stringOf(found.get(), FC_FILE).empty()) return nullptr;
    return found;
}

// The FreeType that opens the faces: the TrueType interpreter of version 35,
// which carries out a font's hints across as well as down, so that small
// text stands on whole pixels as the Windows rasteriser draws it. Kept for
// the process's life: cairo may release faces late.
FT_Library classicHinting() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(l, "truetype", "interpreter-version", &version);
        return l;
    }();
    return library;
}

// The face every text falls back on for a character its own face lacks.
constexpr const char* kFallbackName = "Liberation Sans";

} // namespace

FontResolver::FontResolver(std::unique_ptr<Config> config) : config_(std::move(config)) {}

FontResolver::~FontResolver() {
    for (auto& [key, font] : sized_)
        cairo_scaled_font_destroy(font);
    for (auto& [key, face] : faces_)
        cairo_font_face_destroy(face);
}

ErrorOr<std::unique_ptr<FontResolver>> FontResolver::open(const std::string& configPath) {
    // Checked first: fontconfig would also print its own complaint.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(configPath, ec))
        return Error{"fontconfig: cannot load " + configPath};
    auto config = std::make_unique<Config>();
    config->fc = FcConfigCreate();
    if (!config->fc) return Error{"fontconfig: cannot create a configuration"};
    if (!FcConfigParseAndLoad(config->fc, reinterpret_cast<const FcChar8*>(configPath.c_str()),
                              FcTrue))
        return Error{"fontconfig: cannot load " + configPath};
    if (!FcConfigBuildFonts(config->fc))
        return Error{"fontconfig: cannot read the fonts of " + configPath};
    FcFontSet* fonts = FcConfigGetFonts(config->fc, FcSetSystem);
    if (!fonts || fonts->nfont == 0) return Error{"fontconfig: " + configPath + " finds no fonts"};
    return std::unique_ptr<FontResolver>(new FontResolver(std::move(config)));
}

ErrorOr<FontResolver*> FontResolver::shared() {
    static const ErrorOr<std::unique_ptr<FontResolver>> fonts = open(K729_RENDER_FONTS_CONF);
    if (fonts.isError()) return fonts.error();
    return fonts.value().get();
}

std::optional<ResolvedFont> FontResolver::resolve(const std::string& name, std::uint32_t weight) {
    std::lock_guard lock(mutex_);
    PatternPtr found = match(config_->fc, name, weight);
    if (!found) return std::nullopt;
    return ResolvedFont{stringOf(found.get(), FC_FAMILY), stringOf(found.get(), FC_STYLE),
                        stringOf(found.get(), FC_FILE)};
}

ErrorOr<cairo_font_face_t*> FontResolver::face(const std::string& name, std::uint32_t weight) {
    std::lock_guard lock(mutex_);
    return find(name, weight);
}

ErrorOr<cairo_scaled_font_t*> FontResolver::sized(const std::string& name, std::uint32_t weight,
                                                  double em) {
    em = std::isfinite(em) ? std::clamp(em, 1.0, 4096.0) : 1.0;
    std::lock_guard lock(mutex_);
    const auto key = std::make_tuple(name, weight, em);
    if (auto it = sized_.find(key); it != sized_.end()) return it->second;
    cairo_font_face_t* face = TRY(find(name, weight));
    cairo_matrix_t size, device;
    cairo_matrix_init_scale(&size, em, em);
    cairo_matrix_init_identity(&device);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &device, options);
    cairo_font_options_destroy(options);
    if (const cairo_status_t status = cairo_scaled_font_status(font);
        status != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(font);
        return Error{"cannot size the font for \"" + name +
                     "\": " + cairo_status_to_string(status)};
    }
    sized_.emplace(key, font);
    return font;
}

ErrorOr<cairo_scaled_font_t*> FontResolver::fallback(double em) {
    return sized(kFallbackName, 400, em);
}

ErrorOr<cairo_font_face_t*> FontResolver::find(const std::string& name, std::uint32_t weight) {
    const auto key = std::make_pair(name, weight);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    PatternPtr found = match(config_->fc, name, weight);
    if (!found) return Error{"no font for \"" + name + "\""};
    // The matched pattern names its file; the face is opened by the bench's
    // own FreeType, so that no other configuration has a say in its hinting.
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(found.get(), FC_FILE, 0, &file);
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
    FT_Face ft = nullptr;
    FT_Library library = classicHinting();
    if (!library || !file ||
        FT_New_Face(library, reinterpret_cast<const char*>(file), index, &ft) != 0)
        return Error{"cannot open the font for \"" + name + "\""};
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    // cairo may hold the face after the resolver lets it go: the FreeType face
    // is closed when cairo's last reference goes.
    static const cairo_user_data_key_t kFtFace{};
    if (cairo_font_face_set_user_data(face, &kFtFace, ft, [](void* data) {
            FT_Done_Face(static_cast<FT_Face>(data));
        }) != CAIRO_STATUS_SUCCESS) {
        FT_Done_Face(ft);
        cairo_font_face_destroy(face);
        return Error{"cannot open the font for \"" + name + "\""};
    }
    if (const cairo_status_t status = cairo_font_face_status(face);
        status != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return Error{"cannot open the font for \"" + name +
                     "\": " + cairo_status_to_string(status)};
    }
    faces_.emplace(key, face);
    return face;
}

} // namespace k729::render
