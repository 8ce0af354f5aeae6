// One frame of a panel, in the order the host takes it: the scenario's
// values, its mouse actions each on the gauge under it, the key events they
// sent carried out by the command model, then every built gauge's frame. The
// runner, the road test and the benchmark all step panels through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "k729core/host.h"
#include "k729core/module_watch.h"
#include "k729panel/commands.h"
#include "k729panel/panel_view.h"
#include "k729panel/scenario.h"

namespace k729::panel {

// A mouse action and where it went.
struct ActionDone {
    const MouseAction* action = nullptr; // the scenario's; null for one made directly
    ClickTarget target;                  // target.gauge null: no gauge took it
    int calls = 0;                       // the area calls it made
};

// A key event the gauges sent and what the command model did with it.
struct CommandDone {
    core::KeyEvent event;
    CommandResult result;
};

struct FrameDone {
    std::vector<ActionDone> actions;
    std::vector<CommandDone> commands;
};

// Every mouse action of the scenario lands on the panel; the first that
// does not is the error, naming its line.
ErrorOr<void> checkActionsInside(const Scenario& scenario, const Panel& panel);

class PanelFrames {
public:
    // The host and the gauges must outlive this; so must the scenario, which
    // may be null (no values, no actions), and the failures of an earlier
    // try, which may be null too (dropFailed). What the gauges sent while
    // loading is no command: the host's key events are cleared.
    PanelFrames(core::Host& host, std::vector<PlacedGauge>& gauges,
                const Scenario* scenario = nullptr,
                const std::vector<core::ModuleFailure>* failed = nullptr);

    // Frame `index` of the scenario (time 0 without one). Frames are stepped
    // in order: each takes the scenario's actions of its frame.
    FrameDone step(std::size_t index);

    // The parts of a step, in its order.
    // A click (repeats 0) or hold at a panel pixel, on the gauge it lands on.
    ActionDone act(std::int32_t x, std::int32_t y, std::uint32_t repeats);
    // The key events sent since the last call, carried out at time t; a
    // token a command set is held against the scenario until its next keyframe.
    std::vector<CommandDone> carryOutCommands(double t);
    void runGauges();

private:
    core::Host& host_;
    std::vector<PlacedGauge>& gauges_;
    const Scenario* scenario_;
    const std::vector<core::ModuleFailure>* failed_;
    std::optional<Playback> playback_;
    std::size_t nextAction_ = 0;
};

} // namespace k729::panel
