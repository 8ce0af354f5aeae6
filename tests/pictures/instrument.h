// What the tests that read the instruments' pictures share: the built modules
// opened on a panel, run a frame at a time by one host and drawn as the panel
// draws them, pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "k729art/art.h"
#include "k729core/host.h"
#include "k729core/sound.h"
#include "k729panel/panel_file.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"

namespace k729::pictures {

// A drawn picture; outside it, black.
struct Picture {
    int width = 0, height = 0;
    std::vector<art::Rgb> pixels;

    art::Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

// A fixture that opens one gauge or a panel file in its SetUp; a failure to
// open is fatal there, so no test runs without its gauges.
class Instrument : public ::testing::Test {
protected:
    // One gauge alone at the top-left of a panel of its size on black: the
    // panel's picture is the gauge's own.
    void openGauge(const std::string& name, int width, int height) {
        const std::string size = std::to_string(width) + " " + std::to_string(height);
        ErrorOr<panel::Panel> parsed =
            panel::parsePanel("panel " + size + "\nbackground #000000\ngauge " + name + ".gau " +
                                  name + " 0 0 " + size + "\n",
                              name + ".panel");
        ASSERT_FALSE(parsed.isError()) << parsed.error().message;
        open(parsed.release());
    }

    // The gauges of a panel file, where it places them.
    void openPanel(const std::string& path) {
        ErrorOr<panel::Panel> parsed = panel::readPanel(path);
        ASSERT_FALSE(parsed.isError()) << parsed.error().message;
        open(parsed.release());
    }

    void set(VarToken token, const core::StoredValue& value) { host.variables().set(token, value); }
    void set(std::initializer_list<std::pair<VarToken, double>> values) {
        for (auto [token, value] : values)
            set(token, core::StoredValue::ofNumber(value));
    }

    void runFrame() { frames->runGauges(); }

    // The panel as it stands, the size of the panel.
    Picture draw() {
        render::Surface surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, panel.width, panel.height));
        std::vector<panel::DrawProblem> problems;
        panel::drawPanel(surface.get(), panel, gauges, {}, problems);
        EXPECT_TRUE(problems.empty()) << problems.front().what;
        cairo_surface_flush(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        Picture picture{panel.width, panel.height, {}};
        for (int y = 0; y < panel.height; ++y)
            for (int x = 0; x < panel.width; ++x) {
                const unsigned char* p = data + y * stride + 4 * x; // B, G, R, A
                picture.pixels.push_back({p[2], p[1], p[0]});
            }
        return picture;
    }

    // The picture after one frame at these values.
    Picture drawnAt(std::initializer_list<std::pair<VarToken, double>> values) {
        set(values);
        runFrame();
        return draw();
    }

    core::Host host;
    panel::Panel panel;
    std::vector<panel::PlacedGauge> gauges;
    std::optional<panel::PanelFrames> frames;

private:
    void open(panel::Panel opened) {
        core::prepareSound(core::SoundMode::Absent);
        panel = std::move(opened);
        std::vector<std::string> warnings;
        ErrorOr<std::vector<panel::PlacedGauge>> placed =
            panel::openGauges(host, panel, K729_MODULE_DIR, warnings);
        ASSERT_FALSE(placed.isError()) << placed.error().message;
        gauges = placed.release();
        ASSERT_TRUE(warnings.empty()) << warnings.front();
        frames.emplace(host, gauges);
    }
};

} // namespace k729::pictures
