/*
 * Steps a loaded panel through frames. Each step first drops the gauges whose module failed at
 * that frame, then applies the scenario's variable playback for the frame's time, then replays the
 * mouse actions scheduled for that frame, then carries out the key events those clicks raised, and
 * last runs every gauge's frame. The constructor clears key events queued before it, so a step's
 * commands come only from its own clicks. Steps are expected in increasing index, because
 * nextAction_ only moves forward through the scenario's actions.
 */
#include "k729panel/panel_frame.h"

namespace k729::panel {

PanelFrames::PanelFrames(core::Host& host, std::vector<PlacedGauge>& gauges,
                         const Scenario* scenario, const std::vector<core::ModuleFailure>* failed)
    : host_(host), gauges_(gauges), scenario_(scenario), failed_(failed) {
    // Playback exists only with a scenario; step and carryOutCommands touch it only when one was
    // given.
    if (scenario_) playback_.emplace(*scenario_);
    host_.clearKeyEvents();
}

FrameDone PanelFrames::step(std::size_t index) {
    FrameDone done;
    const auto frame = static_cast<std::uint32_t>(index);
    core::watchFrame(frame);
    if (failed_) dropFailed(gauges_, *failed_, frame);
    // Without a scenario every frame runs at time 0.
    const double t = scenario_ ? scenario_->timeOf(index) : 0.0;
    if (scenario_) {
        playback_->apply(t, host_.variables());
        const std::vector<MouseAction>& actions = scenario_->actions;
        // Takes actions in order while their frame equals this index, so the scenario's actions
        // must be sorted by frame. An action whose frame is never stepped stops the ones after it.
        for (; nextAction_ < actions.size() && actions[nextAction_].frame == index; ++nextAction_) {
            const MouseAction& a = actions[nextAction_];
            done.actions.push_back(act(a.x, a.y, a.repeats));
            // Points into the scenario's own action list, so it stays valid only as long as the
            // scenario does.
            done.actions.back().action = &a;
        }
    }
    // The commands the clicks sent, before the gauges draw: this frame shows
    // what they did.
    done.commands = carryOutCommands(t);
    runGauges();
    return done;
}

ActionDone PanelFrames::act(std::int32_t x, std::int32_t y, std::uint32_t repeats) {
    ActionDone done;
    done.target = route(gauges_, x, y);
    if (const PlacedGauge* g = done.target.gauge) {
        const core::MouseArea& area = *done.target.area;
        // A repeat count of 0 is a single click; any other count is a hold repeated that many
        // times. A point over no area leaves calls empty.
        done.calls = repeats ? g->session->hold(area, done.target.x, done.target.y, repeats)
                             : g->session->click(area, done.target.x, done.target.y);
    }
    return done;
}

std::vector<CommandDone> PanelFrames::carryOutCommands(double t) {
    std::vector<CommandDone> done;
    for (const core::KeyEvent& event : host_.keyEvents()) {
        const CommandResult result = carryOut(event.event, host_.variables());
        // A command that matched a rule is reported to playback with its token and the frame's
        // time.
        if (result.rule && playback_) playback_->commanded(result.rule->token, t);
        done.push_back({event, result});
    }
    // Cleared so that the next frame does not carry out the same events again.
    host_.clearKeyEvents();
    return done;
}

ErrorOr<void> checkActionsInside(const Scenario& scenario, const Panel& panel) {
    // Stops at the first action outside 0..width-1 by 0..height-1 and reports it at its scenario
    // line.
    for (const MouseAction& a : scenario.actions)
        if (a.x < 0 || a.y < 0 || a.x >= panel.width || a.y >= panel.height)
            return Error{located(scenario.source, a.line,
                                 "(" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                                     ") lies outside the " + std::to_string(panel.width) + "x" +
                                     std::to_string(panel.height) + " panel " + panel.source)};
    return {};
}

void PanelFrames::runGauges() {
    // Each gauge's lookups are its own: the host tells which gauge reads what.
    for (std::size_t i = 0; i < gauges_.size(); ++i) {
        // The reader is the gauge's index, which is also its module slot. A gauge without a
        // session still uses up its index, so the numbers keep matching the panel's order.
        host_.setReader(static_cast<int>(i));
        if (gauges_[i].session) gauges_[i].session->frame();
    }
    // Reset so that lookups made between frames are credited to no gauge.
    host_.setReader(-1);
}

} // namespace k729::panel
