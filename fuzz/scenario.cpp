// A scenario's text, as `run`, `demo` and `view` read it, then played back:
// its values at a spread of frames and at every mouse action's frame,
// written into the host's variables as a run writes them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "k729core/host.h"
#include "k729panel/scenario.h"

using namespace k729;

namespace {
// Frames played back per input, besides those of the mouse actions: a
// scenario may hold 100,000.
constexpr std::size_t kFramesPlayed = 32;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ErrorOr<panel::Scenario> read =
        panel::parseScenario({reinterpret_cast<const char*>(data), size}, "fuzz.csv");
    if (read.isError()) return 0;
    const panel::Scenario& scenario = read.value();
    const std::size_t frames = scenario.frameCount();
    if (frames == 0 || frames > panel::kMaxFrames) std::abort();
    core::VariableStore store;
    panel::Playback playback(scenario);
    const std::size_t step = std::max<std::size_t>(1, frames / kFramesPlayed);
    for (std::size_t frame = 0; frame < frames; frame += step)
        playback.apply(scenario.timeOf(frame), store);
    for (const panel::MouseAction& action : scenario.actions) {
        if (action.frame >= frames) std::abort(); // the parser places every action in a frame
        playback.apply(scenario.timeOf(action.frame), store);
        for (const panel::Track& track : scenario.tracks)
            playback.commanded(track.token, scenario.timeOf(action.frame));
    }
    return 0;
}
