/*
 * Implements the bench model and its text helpers. Playback goes through stepTo(): it applies the
 * scenario's values at the frame's time, performs the mouse actions due on that frame, carries out
 * the commands the key events sent, and runs every gauge. stepFrame(), tick() and the constructor
 * all use it, and seek() does the same steps without the passed-over actions. A hand edit writes
 * the host variable and tells the playback the token is commanded. A matched command drops the
 * token's edit and records the time in commandTimes_, where holdEnd() looks for it. When saving, a
 * scenario text is built from the scenario plus hand keyframes, and the text is parsed again
 * before it is returned. Reloading compares file stamps and reopens changed gauges in place.
 */
#include "k729view/view_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "k729/aircraft.h"
#include "k729/mouse.h"
#include "k729base/quoted.h"
#include "k729core/element_tree.h"

namespace k729::view {
namespace {

// A needle's table is the module's; a count beyond this is no table.
constexpr std::uint32_t kMaxTablePoints = 1024;

// Token 0 and non-finite bounds are ignored, and swapped bounds are put in order. A range already
// held grows to cover both: [0, 10] widened with (20, 5) becomes [0, 20].
void widen(std::map<VarToken, TokenRange>& ranges, VarToken token, double a, double b) {
    if (token == 0 || !std::isfinite(a) || !std::isfinite(b)) return;
    const double low = std::min(a, b), high = std::max(a, b);
    auto [it, added] = ranges.try_emplace(token, TokenRange{low, high});
    if (!added) {
        it->second.low = std::min(it->second.low, low);
        it->second.high = std::max(it->second.high, high);
    }
}

// Only needles and moving images give ranges. A needle table that is null, has fewer than two
// points, or has more than kMaxTablePoints is skipped, so a bad count cannot make the loop read
// far past the table.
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

// Ten significant digits, for display only; unlike exactText it does not always read back as the
// same double, so 0.1 + 0.2 shows as 0.3.
std::string numberText(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// The variables an element's record names as its sources.
std::vector<VarToken> sourcesOf(const Element& e) {
    std::vector<ModuleVar> vars;
    switch (e.kind) {
    case ElementKind::Needle:
        vars = {as<Needle>(e).sourceVar};
        break;
    case ElementKind::StringElement: {
        const StringElement& s = as<StringElement>(e);
        vars = {s.sourceVars[0], s.sourceVars[1], s.sourceVars[2]};
        break;
    }
    case ElementKind::Slider:
        vars = {as<Slider>(e).sourceVarX, as<Slider>(e).sourceVarY};
        break;
    case ElementKind::Icon:
        vars = {as<Icon>(e).sourceVar};
        break;
    case ElementKind::MovingImage:
        vars = {as<MovingImage>(e).sourceVarX, as<MovingImage>(e).sourceVarY};
        break;
    case ElementKind::Sprite: {
        const Sprite& s = as<Sprite>(e);
        vars = {s.sourceVarX, s.sourceVarY, s.sourceVarRot};
        break;
    }
    default:
        break;
    }
    std::vector<VarToken> tokens;
    for (const ModuleVar& v : vars)
        if (v.token != 0) tokens.push_back(v.token);
    return tokens;
}

// The shortest text that reads back as the same double.
std::string exactText(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// A CSV field: quoted when it holds what would end or change it.
std::string csvField(const std::string& text) {
    // An empty field is plain. Leading or trailing spaces and tabs also force quotes, so a reader
    // that trims fields keeps them. Inside quotes a quote is doubled: a"b becomes "a""b".
    const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                       (text.empty() || (text.front() != ' ' && text.back() != ' ' &&
                                         text.front() != '\t' && text.back() != '\t'));
    if (plain) return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A word of a shell command line, quoted when it needs to be.
std::string shellWord(const std::string& text) {
    // Safe characters pass as they are; anything else, including the empty word, goes in single
    // quotes. Each embedded quote becomes '\'' (close, escaped quote, reopen), so text:it's
    // becomes 'text:it'\''s'.
    if (!text.empty() &&
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789-_.:=+,/") == std::string::npos)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

// Integers and texts carry their kind prefix; numbers are written with exactText, so they read
// back as the same value.
std::string valueText(const core::StoredValue& value) {
    if (value.kind == core::StoredValue::Kind::Integer)
        return "int:" + std::to_string(value.integer);
    if (value.kind == core::StoredValue::Kind::Text) return "text:" + value.text;
    return exactText(value.number);
}

// Tries N = 1 up to a million. If every name is taken, it returns the last one tried, and the
// writer then refuses it.
std::string freeFileName(const std::string& folder, const std::string& stem,
                         const std::string& ext) {
    constexpr unsigned kMostTried = 1000000;
    std::string path;
    for (unsigned n = 1; n <= kMostTried; ++n) {
        const std::string name = stem + "-" + std::to_string(n) + ext;
        path = folder.empty() ? name : (std::filesystem::path(folder) / name).string();
        std::error_code ec;
        // A dangling link takes its name too.
        if (std::filesystem::symlink_status(path, ec).type() ==
            std::filesystem::file_type::not_found)
            break;
    }
    return path; // past the most tried, taken: the writer refuses it
}

// A linear search of kVariables; the first row with the token is returned.
const VariableName* variableNamed(VarToken token) {
    for (const VariableName& v : kVariables)
        if (v.token == token) return &v;
    return nullptr;
}

// A missing path, or one whose status cannot be read, gives the default stamp with exists false.
// Only a regular file gets a size, so a directory's stamp changes only with its time.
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

// stamps_ and loadErrors_ get one entry per gauge in gauges_ order, and reload() and loadError()
// index them by gauge number.
ViewModel::ViewModel(core::Host& host, const panel::Panel& panel,
                     std::vector<panel::PlacedGauge>& gauges, const panel::Scenario* scenario,
                     std::string modules)
    : host_(host), panel_(panel), gauges_(gauges), scenario_(scenario),
      modules_(std::move(modules)), frames_(host, gauges, nullptr) {
    // stepTo() and seek() dereference playback_, so it exists exactly when a scenario does.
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

// One frame without a scenario, so frame 0 is both the first and the last.
std::size_t ViewModel::frameCount() const {
    return scenario_ ? scenario_->frameCount() : 1;
}

double ViewModel::time() const {
    return scenario_ ? scenario_->timeOf(frame_) : 0.0;
}

// sceneClock_ restarts at the current frame's time, so the next tick counts from the frame shown,
// not from where an earlier playback stopped.
void ViewModel::play() {
    if (!scenario_) return;
    // From the end, play starts over.
    if (frame_ + 1 >= frameCount()) seek(0);
    sceneClock_ = time();
    playing_ = true;
}

// Pauses even at the last frame, where it does nothing else.
void ViewModel::stepFrame() {
    playing_ = false;
    if (!scenario_ || frame_ + 1 >= frameCount()) return;
    stepTo(frame_ + 1);
    sceneClock_ = time();
}

// Clamps to the last frame. It assumes the actions are sorted by frame, and an action on the
// target frame itself is skipped. With actions on frames 2, 5, 5 and 9, seek(5) sets nextAction_
// to 3, the action on frame 9.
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

// Token 0 is ignored. Marking the token commanded makes the playback stop applying its track until
// the track's next keyframe, so the hand's value survives the following frames.
void ViewModel::edit(VarToken token, const core::StoredValue& value) {
    if (token == 0) return;
    host_.variables().set(token, value);
    edited_[token] = value;
    if (playback_) playback_->commanded(token, time());
    handEdits_.push_back({time(), token, value});
}

panel::ActionDone ViewModel::press(std::int32_t x, std::int32_t y) {
    // A press is an act with no repeats. It is recorded for saving only when it landed on a gauge.
    panel::ActionDone done = frames_.act(x, y, 0);
    if (done.target.gauge) handClicks_.push_back({time(), x, y});
    return done;
}

// Routed here first to read the area's flags. A miss, or an area without kMouseLeftRepeat, returns
// an empty result with the target and no call to the gauge.
panel::ActionDone ViewModel::holdOn(std::int32_t x, std::int32_t y) {
    const panel::ClickTarget target = panel::route(gauges_, x, y);
    if (!target.gauge || !(target.area->flags & kMouseLeftRepeat)) return {nullptr, target, 0};
    return frames_.act(x, y, 1);
}

// Seconds that are not finite or not positive advance neither clock, but the commands and gauges
// still run. With frames 0.1 s apart, a scene clock at 0.3 plus 0.25 s steps through the frames at
// 0.4 and 0.5, and stops before 0.6.
void ViewModel::tick(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) clock_ += seconds;
    if (playing_ && scenario_) {
        if (std::isfinite(seconds) && seconds > 0) sceneClock_ += seconds;
        const std::size_t last = frameCount() - 1;
        // Capped at the last frame's time, so a large step cannot run the loop past the end.
        const double due = std::min(sceneClock_, scenario_->timeOf(last));
        // The frames whose time has come, each taken whole as the run takes it.
        while (frame_ < last && scenario_->timeOf(frame_ + 1) <= due)
            stepTo(frame_ + 1);
        if (frame_ >= last) playing_ = false;
    }
    carryOutCommands(time());
    frames_.runGauges();
    // After the frame, entries older than kKeyLogSeconds on the window's clock, or beyond
    // kKeyLogMax, leave from the front.
    while (!keyLog_.empty() &&
           (keyLog_.front().clock < clock_ - kKeyLogSeconds || keyLog_.size() > kKeyLogMax))
        keyLog_.pop_front();
}

// Needs a scenario and playback_. The action loop also moves past any action whose frame is below
// the target; those are not performed, and only actions on exactly this frame act, each with its
// repeats.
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

// Every CommandDone is logged. Only one that matched a rule ends a hand edit: the token's held
// value is dropped, the playback treats the token as commanded, and the time goes into
// commandTimes_ for holdEnd().
void ViewModel::carryOutCommands(double t) {
    for (const panel::CommandDone& done : frames_.carryOutCommands(t)) {
        if (done.result.rule) {
            if (playback_) playback_->commanded(done.result.rule->token, t);
            edited_.erase(done.result.rule->token);
            commandTimes_.insert({done.result.rule->token, t});
        }
        log(done);
    }
}

// keyLog_ is bounded here too. keyHistory_ stops at kKeyHistoryMax, keeping the earliest events,
// not the latest.
void ViewModel::log(const panel::CommandDone& done) {
    keyLog_.push_back({clock_, done.event, done.result});
    if (keyLog_.size() > kKeyLogMax) keyLog_.pop_front();
    if (keyHistory_.size() < kKeyHistoryMax) keyHistory_.push_back(keyLog_.back());
}

// Ranges come only from gauges with a live session. A range whose low equals its high gives no
// range. Reader indices outside gauges_ are ignored, and tokens keep the host's order.
std::vector<TokenInfo> ViewModel::tokens() const {
    std::map<VarToken, TokenRange> ranges;
    for (const panel::PlacedGauge& g : gauges_)
        if (g.session)
            for (const core::ElementState& state : g.session->elements())
                rangesOf(*state.element, ranges);
    std::vector<TokenInfo> out;
    for (VarToken token : host_.tokensRead()) {
        TokenInfo info;
        info.token = token;
        if (auto it = ranges.find(token); it != ranges.end() && it->second.low < it->second.high)
            info.range = it->second;
        if (const VariableName* v = variableNamed(token)) {
            info.name = v->name;
            info.unit = v->unit;
        }
        if (auto it = host_.readers().find(token); it != host_.readers().end())
            for (int g : it->second)
                if (g >= 0 && static_cast<std::size_t>(g) < gauges_.size())
                    info.readers.push_back(gauges_[static_cast<std::size_t>(g)].place.name);
        out.push_back(std::move(info));
    }
    return out;
}

// Empty without a scenario; otherwise each frame appears once, in ascending order.
std::vector<std::size_t> ViewModel::handEditFrames() const {
    std::set<std::size_t> frames;
    if (scenario_)
        for (const HandEdit& e : handEdits_)
            frames.insert(panel::frameAt(e.time, scenario_->fps));
    return {frames.begin(), frames.end()};
}

// An edit counts only while the playback still treats the token as commanded; without a scenario,
// every edit not yet taken by a command holds.
bool ViewModel::heldByHand(VarToken token) const {
    return edited_.count(token) != 0 && (!playback_ || playback_->heldByCommand(token));
}

std::vector<std::size_t> ViewModel::keyframeFrames() const {
    std::set<std::size_t> frames;
    if (scenario_)
        for (const panel::Track& track : scenario_->tracks)
            for (const panel::Keyframe& k : track.keys)
                frames.insert(panel::frameAt(k.time, scenario_->fps));
    return {frames.begin(), frames.end()};
}

std::vector<std::size_t> ViewModel::actionFrames() const {
    std::set<std::size_t> frames;
    if (scenario_)
        for (const panel::MouseAction& a : scenario_->actions)
            frames.insert(a.frame);
    return {frames.begin(), frames.end()};
}

// A held hand edit wins over the track's value at the current time. Only integer and text values
// print from these; a number falls through to the host's current value, with ten significant
// digits. A text token with no value shows "text:".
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

// at() throws for a gauge number out of range. A gauge without a session gives an empty list, and
// the index is the element's position in its session's list.
std::vector<ElementLine> ViewModel::elements(std::size_t gauge) const {
    std::vector<ElementLine> out;
    const panel::PlacedGauge& g = gauges_.at(gauge);
    if (!g.session) return out;
    std::size_t index = 0;
    for (const core::ElementState& state : g.session->elements())
        out.push_back({state.depth, index++, core::kindName(state.element->kind),
                       state.element->bitmapId, (state.element->drawFlags & HiddenFlag) != 0,
                       sourcesOf(*state.element)});
    return out;
}

// Compares against the stamps from the constructor or the last reload(). It does not update them,
// so a changed gauge keeps being reported until it is reloaded.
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
    // The new stamp is taken first, so a file that fails to load is not retried until it changes
    // again.
    stamps_[gauge] = stampOf(path);
    // Killed and unloaded before the new file is loaded: the old library
    // must be gone for the loader to read the new one.
    g.session.reset();
    g.bitmaps = {};
    loadErrors_[gauge].clear();
    g.failure.clear(); // a new build, a new chance
    std::vector<std::string> said;
    ErrorOr<panel::PlacedGauge> opened =
        panel::openGauge(host_, panel_, g.place, modules_, said, static_cast<int>(gauge));
    if (opened.isError()) {
        loadErrors_[gauge] = opened.error().message;
        return;
    }
    // The whole PlacedGauge is replaced by the one opened, session and bitmaps included.
    g = opened.release();
    // Its file gone: no reload, a placeholder until it is built again.
    if (!g.session) {
        loadErrors_[gauge] =
            panel::located(panel_.source, g.place.line,
                           g.place.name + ": its module is gone (no " + quotedName(path) + ")");
        return;
    }
    // What it sent while loading is no command.
    host_.clearKeyEvents();
    // One frame right away, so the new session has state to draw before the next tick.
    if (g.session) g.session->frame();
}

// The gauges reloaded, in index order.
std::vector<std::size_t> ViewModel::reloadChanged() {
    std::vector<std::size_t> changed = changedModules();
    for (std::size_t i : changed)
        reload(i);
    return changed;
}

// Times within kSlack count as equal. nextKey above kMaxDuration means no key. The first later
// scenario key for the token, or a later hand edit on it, ends the hold. A command on the token
// before that ends it at the command's own time.
std::optional<double> ViewModel::holdEnd(const HandEdit& edit) const {
    constexpr double kSlack = 1e-9;
    double nextKey = panel::kMaxDuration + 1;
    if (scenario_)
        if (const panel::Track* track = scenario_->track(edit.token))
            for (const panel::Keyframe& k : track->keys)
                if (k.time > edit.time + kSlack) {
                    nextKey = std::min(nextKey, k.time);
                    break;
                }
    for (const HandEdit& other : handEdits_)
        if (other.token == edit.token && other.time > edit.time + kSlack)
            nextKey = std::min(nextKey, other.time);
    // A command takes the value over where it stands: the edit's value is
    // what it acts on.
    const auto command = commandTimes_.upper_bound({edit.token, edit.time + kSlack});
    if (command != commandTimes_.end() && command->first == edit.token && command->second < nextKey)
        return command->second;
    if (nextKey > panel::kMaxDuration || !scenario_) return std::nullopt;
    // Held through the last frame before the next keyframe, which takes over.
    const std::size_t next = panel::frameAt(nextKey, scenario_->fps);
    if (next == 0) return std::nullopt;
    const double last = scenario_->timeOf(next - 1);
    if (last <= edit.time + kSlack) return std::nullopt;
    return last;
}

// Later edits at one token and time replace earlier ones. Each edit then gets an end key with its
// own value at its hold end, so a replay keeps the value until then; try_emplace lets an edit
// already at that time win.
std::map<VarToken, std::map<double, core::StoredValue>> ViewModel::handKeyframes() const {
    std::map<VarToken, std::map<double, core::StoredValue>> keys;
    // In the order made: of two edits at one time the later one stands.
    for (const HandEdit& e : handEdits_)
        keys[e.token][e.time] = e.value;
    std::vector<HandEdit> ends;
    for (const auto& [token, byTime] : keys)
        for (const auto& [t, value] : byTime)
            if (const std::optional<double> end = holdEnd({t, token, value}))
                ends.push_back({*end, token, value});
    for (const HandEdit& e : ends)
        keys[e.token].try_emplace(e.time, e.value);
    return keys;
}

ErrorOr<std::string> ViewModel::editedScenario() const {
    const std::map<VarToken, std::map<double, core::StoredValue>> hand = handKeyframes();
    std::ostringstream out;
    out << "# gaugehost view: " << (scenario_ ? scenario_->source : std::string("no scenario"))
        << " with the edits and clicks made by hand\n";
    if (scenario_) {
        out << "fps," << exactText(scenario_->fps) << "\nduration,"
            << exactText(scenario_->duration) << '\n';
        for (const panel::Track& track : scenario_->tracks) {
            // The discrete and circular declarations are written before any keyframe line.
            if (track.discrete) out << "discrete," << track.token << '\n';
            if (track.circular) out << "circular," << track.token << '\n';
        }
        for (const panel::Track& track : scenario_->tracks)
            for (const panel::Keyframe& k : track.keys) {
                // A hand edit at a keyframe's time takes its place.
                auto h = hand.find(track.token);
                // Scenario keyframes at a time where the hand gave the same token a value are
                // dropped, so the saved file does not hold two values for one token and time.
                if (h != hand.end() && h->second.count(k.time)) continue;
                out << "set," << exactText(k.time) << ',' << track.token << ','
                    << csvField(valueText(k.value)) << '\n';
            }
        for (const panel::MouseAction& a : scenario_->actions) {
            // A mouse action with repeats is saved as a hold with its count; one without is a
            // plain click.
            out << (a.repeats ? "hold," : "click,") << exactText(a.time) << ',' << a.x << ','
                << a.y;
            if (a.repeats) out << ',' << a.repeats;
            out << '\n';
        }
    }
    // Hand keys go in one table: a column per token in token order, a row per distinct time, and
    // an empty cell where a token has no key at that time.
    if (!hand.empty()) {
        out << "# by hand\ncolumns";
        std::set<double> times;
        for (const auto& [token, keys] : hand) {
            out << ',' << token;
            for (const auto& key : keys)
                times.insert(key.first);
        }
        out << '\n';
        for (double t : times) {
            out << "at," << exactText(t);
            for (const auto& [token, keys] : hand) {
                out << ',';
                if (auto k = keys.find(t); k != keys.end()) out << csvField(valueText(k->second));
            }
            out << '\n';
        }
    }
    // Hand clicks are written last, with their scenario times.
    for (const HandClick& c : handClicks_)
        out << "click," << exactText(c.time) << ',' << c.x << ',' << c.y << '\n';
    std::string text = out.str();
    // What cannot be replayed is not saved as if it could.
    if (ErrorOr<panel::Scenario> parsed = panel::parseScenario(text, "the saved scenario");
        parsed.isError())
        return Error{"the edits cannot be saved as a scenario: " + parsed.error().message};
    return text;
}

// One word per held token, in token order, named from the variables table when it is there and by
// number otherwise. Each name=value pair is quoted as a single shell word.
std::string ViewModel::setArguments() const {
    std::string words;
    for (const auto& [token, value] : edited_) {
        if (!heldByHand(token)) continue;
        const VariableName* v = variableNamed(token);
        if (!words.empty()) words += ' ';
        words += "--set " + shellWord((v ? std::string(v->name) : std::to_string(token)) + "=" +
                                      valueText(value));
    }
    return words;
}

// The last kKeyEvents entry that matches gives the name, and an unknown event leaves it empty. An
// unmatched event keeps all seven columns: an empty token, "not in the command model" as what, and
// empty before and after.
std::string ViewModel::keyHistoryCsv() const {
    std::ostringstream out;
    out << "clock,event,name,token,what,before,after\n";
    for (const KeyLogEntry& e : keyHistory_) {
        const char* name = "";
        for (const KeyEventName& k : kKeyEvents)
            if (k.event == e.event.event) name = k.name;
        out << exactText(e.clock) << ',' << e.event.event << ',' << name << ',';
        if (e.result.rule)
            out << e.result.rule->token << ',' << csvField(e.result.rule->what) << ','
                << exactText(e.result.before) << ',' << exactText(e.result.after);
        else
            out << ",not in the command model,,";
        out << '\n';
    }
    return out.str();
}

} // namespace k729::view
