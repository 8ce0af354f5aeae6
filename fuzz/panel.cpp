// A panel file's text, as `run`, `demo` and `view` read it (the background
// picture it may name is not read: a panel names it only).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "k729panel/panel_file.h"

using namespace k729;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ErrorOr<panel::Panel> read =
        panel::parsePanel({reinterpret_cast<const char*>(data), size}, "fuzz.panel");
    if (read.isError()) return 0;
    // Every gauge lies inside a panel no larger than the limit.
    const panel::Panel& p = read.value();
    if (p.width < 1 || p.height < 1 || p.width > panel::kMaxPanelSide ||
        p.height > panel::kMaxPanelSide)
        std::abort();
    for (const panel::PanelGauge& g : p.gauges)
        if (g.x < 0 || g.y < 0 || g.width < 1 || g.height < 1 || g.x + g.width > p.width ||
            g.y + g.height > p.height)
            std::abort();
    return 0;
}
