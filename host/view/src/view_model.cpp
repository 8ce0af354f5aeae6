#include "k729view/view_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "k729/mouse.h"
#include "k729core/element_tree.h"

namespace k729::view {
namespace {

// A needle's table is the module's; a count beyond this is no table.
constexpr std::uint32_t kMaxTablePoints = 1024;

void widen(std::map<VarToken, TokenRange>& ranges, VarToken token, double a, double b) {
    if (token == 0 || !std::isfinite(a) || !std::isfinite(b)) return;
    const double low = std::min(a, b), high = std::max(a, b);
    auto [it, added] = ranges.try_emplace(token, TokenRange{low, high});
    if (!added) {
        it->second.low = std::min(it->second.low, low);
        it->second.high = std::max(it->second.high, high);
    }
}

void rangesOf(const Element& e, std::map<VarToken, TokenRange>& ranges) {
    switch (e.kind) {
    case ElementKind::Needle: {
        const Needle& n = as<Needle>(e);
        if (!n.nonlinearity || n.pointCount < 2 || n.pointCount > kMaxTablePoints) break;
        for (std::uint32_t i = 0; i < n.pointCount; ++i)
            widen(ranges, n.sourceVar.token, n.nonlinearity[i].value, n.nonlinearity[i].value);
        break;
    }
    case ElementKind::MovingImage: {
        const MovingImage& m = as<MovingImage>(e);
        widen(ranges, m.sourceVarX.token, m.minX, m.maxX);
        widen(ranges, m.sourceVarY.token, m.minY, m.maxY);
        break;
    }
    default:
        break;
    }
}

std::string numberText(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

} // namespace

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return stamp;
    stamp.exists = true;
    stamp.time = std::filesystem::last_write_time(path, ec);
    if (std::filesystem::is_regular_file(status)) stamp.size = std::filesystem::file_size(path, ec);
    return stamp;
}

ViewModel::ViewModel(core::Host& host, const panel::Panel& panel,
                     std::vector<panel::PlacedGauge>& gauges, const panel::Scenario* scenario,
                     std::string modules)
    : host_(host), panel_(panel), gauges_(gauges), scenario_(scenario),
      modules_(std::move(modules)), frames_(host, gauges, nullptr) {
    if (scenario_) playback_.emplace(*scenario_);
    for (const panel::PlacedGauge& g : gauges_) {
        stamps_.push_back(stampOf(panel::modulePath(modules_, g.place)));
        loadErrors_.push_back(g.failure);
    }
    // Frame 0 as the run takes it, so that the first picture has the scenario's values.
    if (scenario_)
        stepTo(0);
    else
        frames_.runGauges();
}

std::size_t ViewModel::frameCount() const {
    return scenario_ ? scenario_->frameCount() : 1;
}

double ViewModel::time() const {
    return scenario_ ? scenario_->timeOf(frame_) : 0.0;
}

void ViewModel::play() {
    if (!scenario_) return;
    // From the end, play starts over.
    if (frame_ + 1 >= frameCount()) seek(0);
    sceneClock_ = time();
    playing_ = true;
}

void ViewModel::stepFrame() {
    playing_ = false;
    if (!scenario_ || frame_ + 1 >= frameCount()) return;
    stepTo(frame_ + 1);
    sceneClock_ = time();
}

void ViewModel::seek(std::size_t frame) {
    if (!scenario_) return;
    playing_ = false;
    frame_ = std::min(frame, frameCount() - 1);
    sceneClock_ = time();
    // The actions passed over do not happen; those after the frame still will.
    const std::vector<panel::MouseAction>& actions = scenario_->actions;
    nextAction_ = static_cast<std::size_t>(
        std::find_if(actions.begin(), actions.end(),
                     [&](const panel::MouseAction& a) { return a.frame > frame_; }) -
        actions.begin());
    playback_->apply(time(), host_.variables());
    carryOutCommands(time());
    frames_.runGauges();
}

void ViewModel::edit(VarToken token, const core::StoredValue& value) {
    if (token == 0) return;
    host_.variables().set(token, value);
    edited_[token] = value;
    if (playback_) playback_->commanded(token, time());
}

panel::ActionDone ViewModel::press(std::int32_t x, std::int32_t y) {
    return frames_.act(x, y, 0);
}

panel::ActionDone ViewModel::holdOn(std::int32_t x, std::int32_t y) {
    const panel::ClickTarget target = panel::route(gauges_, x, y);
    if (!target.gauge || !(target.area->flags & kMouseLeftRepeat)) return {nullptr, target, 0};
    return frames_.act(x, y, 1);
}

void ViewModel::tick(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) clock_ += seconds;
    if (playing_ && scenario_) {
        if (std::isfinite(seconds) && seconds > 0) sceneClock_ += seconds;
        const std::size_t last = frameCount() - 1;
        const double due = std::min(sceneClock_, scenario_->timeOf(last));
        // The frames whose time has come, each taken whole as the run takes it.
        while (frame_ < last && scenario_->timeOf(frame_ + 1) <= due)
            stepTo(frame_ + 1);
        if (frame_ >= last) playing_ = false;
    }
    carryOutCommands(time());
    frames_.runGauges();
    while (!keyLog_.empty() &&
           (keyLog_.front().clock < clock_ - kKeyLogSeconds || keyLog_.size() > kKeyLogMax))
        keyLog_.pop_front();
}

void ViewModel::stepTo(std::size_t frame) {
    frame_ = frame;
    const double t = time();
    playback_->apply(t, host_.variables());
    const std::vector<panel::MouseAction>& actions = scenario_->actions;
    for (; nextAction_ < actions.size() && actions[nextAction_].frame <= frame; ++nextAction_)
        if (actions[nextAction_].frame == frame)
            frames_.act(actions[nextAction_].x, actions[nextAction_].y,
                        actions[nextAction_].repeats);
    carryOutCommands(t);
    frames_.runGauges();
}

void ViewModel::carryOutCommands(double t) {
    for (const panel::CommandDone& done : frames_.carryOutCommands(t)) {
        if (done.result.rule) {
            if (playback_) playback_->commanded(done.result.rule->token, t);
            edited_.erase(done.result.rule->token);
        }
        log(done);
    }
}

void ViewModel::log(const panel::CommandDone& done) {
    keyLog_.push_back({clock_, done.event, done.result});
    if (keyLog_.size() > kKeyLogMax) keyLog_.pop_front();
}

std::vector<TokenInfo> ViewModel::tokens() const {
    std::map<VarToken, TokenRange> ranges;
    for (const panel::PlacedGauge& g : gauges_)
        if (g.session)
            for (const core::ElementState& state : g.session->elements())
                rangesOf(*state.element, ranges);
    std::vector<TokenInfo> out;
    for (VarToken token : host_.tokensRead()) {
        TokenInfo info{token, std::nullopt};
        if (auto it = ranges.find(token); it != ranges.end() && it->second.low < it->second.high)
            info.range = it->second;
        out.push_back(info);
    }
    return out;
}

std::string ViewModel::shownValue(VarToken token) const {
    std::optional<core::StoredValue> value;
    const bool held = !playback_ || playback_->heldByCommand(token);
    if (auto it = edited_.find(token); it != edited_.end() && held) value = it->second;
    if (!value && scenario_)
        if (const panel::Track* track = scenario_->track(token)) value = track->at(time());
    if (value && value->kind == core::StoredValue::Kind::Integer)
        return "int:" + std::to_string(value->integer);
    if (value && value->kind == core::StoredValue::Kind::Text) return "text:" + value->text;
    if (core::carriesText(token)) return "text:";
    return numberText(host_.variables().number(token));
}

std::vector<ElementLine> ViewModel::elements(std::size_t gauge) const {
    std::vector<ElementLine> out;
    const panel::PlacedGauge& g = gauges_.at(gauge);
    if (!g.session) return out;
    std::size_t index = 0;
    for (const core::ElementState& state : g.session->elements())
        out.push_back({state.depth, index++, core::kindName(state.element->kind),
                       state.element->bitmapId, (state.element->drawFlags & HiddenFlag) != 0});
    return out;
}

std::vector<std::size_t> ViewModel::changedModules() {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < gauges_.size(); ++i)
        if (stampOf(panel::modulePath(modules_, gauges_[i].place)) != stamps_[i])
            changed.push_back(i);
    return changed;
}

void ViewModel::reload(std::size_t gauge) {
    panel::PlacedGauge& g = gauges_.at(gauge);
    const std::string path = panel::modulePath(modules_, g.place);
    stamps_[gauge] = stampOf(path);
    // Killed and unloaded before the new file is loaded: the old library
    // must be gone for the loader to read the new one.
    g.session.reset();
    g.bitmaps = {};
    loadErrors_[gauge].clear();
    g.failure.clear(); // a new build, a new chance
    ErrorOr<panel::PlacedGauge> opened =
        panel::openGauge(host_, panel_, g.place, modules_, warnings_, static_cast<int>(gauge));
    if (opened.isError()) {
        loadErrors_[gauge] = opened.error().message;
        return;
    }
    g = opened.release();
    // What it sent while loading is no command.
    host_.clearKeyEvents();
    if (g.session) g.session->frame();
}

std::vector<std::size_t> ViewModel::reloadChanged() {
    std::vector<std::size_t> changed = changedModules();
    for (std::size_t i : changed)
        reload(i);
    return changed;
}

} // namespace k729::view
