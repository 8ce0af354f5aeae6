// The fonts text elements name, resolved through the project's own
// fontconfig configuration rather than the user's: "Times New Roman" to
// Liberation Serif, "Courier New" to Liberation Mono (both metric-compatible),
// "Arial" to Liberation Sans, "Quartz" to DejaVu Sans Condensed Bold (whose
// letters read at the strip's small size), anything else to Liberation Sans.
// A character a face lacks is taken from Liberation Sans, the fallback.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "k729base/error.h"

namespace k729::render {

struct ResolvedFont {
    std::string family, style, file;
};

class FontResolver {
public:
    // Loads a fonts.conf into a private configuration; an error when it
    // does not load or finds no fonts.
    static ErrorOr<std::unique_ptr<FontResolver>> open(const std::string& configPath);
    // The project's host/render/fonts.conf, loaded once (never null), or
    // the error it loaded with.
    static ErrorOr<FontResolver*> shared();

    ~FontResolver();
    FontResolver(const FontResolver&) = delete;
    FontResolver& operator=(const FontResolver&) = delete;

    // fontWeight as text elements give it: 400 regular, 500 medium, 600
    // semibold, 700 bold; the nearest face the family has. 0 counts as 400.
    std::optional<ResolvedFont> resolve(const std::string& name, std::uint32_t weight);
    // A cairo face for it, owned by the resolver (valid while it lives).
    ErrorOr<cairo_font_face_t*> face(const std::string& name, std::uint32_t weight);
    // The face at an em of `em` pixels, set as text elements are drawn:
    // anti-aliased in grey, hinted, advances not rounded. Owned by the
    // resolver; `em` is held to 1..4096 pixels.
    ErrorOr<cairo_scaled_font_t*> sized(const std::string& name, std::uint32_t weight, double em);
    // The fallback face at that em, for characters a face lacks.
    ErrorOr<cairo_scaled_font_t*> fallback(double em);

private:
    struct Config;
    explicit FontResolver(std::unique_ptr<Config> config);

    std::unique_ptr<Config> config_;
    std::mutex mutex_;
    ErrorOr<cairo_font_face_t*> find(const std::string& name, std::uint32_t weight);

    std::map<std::pair<std::string, std::uint32_t>, cairo_font_face_t*> faces_;
    std::map<std::tuple<std::string, std::uint32_t, double>, cairo_scaled_font_t*> sized_;
};

} // namespace k729::render
