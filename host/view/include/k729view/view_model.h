// The live bench's state, apart from any window: the panel's gauges driven
// frame by frame, the values the user edits, the scenario's playback, the
// key events and what the command model did with them, and the modules
// reloaded when their files change. The window (`gaugehost view`) feeds it
// the user's input and draws what it holds; the tests feed it synthetic input.
//
// Each window frame: the input first (edits, presses), then tick(): the
// scenario's frames that fell due, the commands the input sent, every
// gauge's frame. The picture drawn after tick() shows the input of its frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "k729/aircraft.h"
#include "k729core/host.h"
#include "k729panel/panel_file.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"
#include "k729panel/scenario.h"

namespace k729::view {

// How long the key events stay in the log, in seconds of the window's clock.
inline constexpr double kKeyLogSeconds = 10.0;
inline constexpr std::size_t kKeyLogMax = 500;
// The key events kept for export.
inline constexpr std::size_t kKeyHistoryMax = 100000;

// A token the gauges read, and the range their elements give it (a needle's
// table, a moving image's limits), if any.
struct TokenRange {
    double low = 0.0, high = 0.0;
};
struct TokenInfo {
    VarToken token = 0;
    std::optional<TokenRange> range;
    const char* name = nullptr; // from k729/aircraft.h's table, when it names the token
    const char* unit = nullptr;
    std::vector<std::string> readers; // the gauges that read it, in panel order
};

// What the user did by hand, kept so that it can be saved: a value given at
// a scenario time, or a click on a panel pixel.
struct HandEdit {
    double time;
    VarToken token;
    core::StoredValue value;
};
struct HandClick {
    double time;
    std::int32_t x, y;
};

struct KeyLogEntry {
    double clock; // the window's clock, seconds
    core::KeyEvent event;
    panel::CommandResult result;
};

// One element of a gauge as `inspect` lists it.
struct ElementLine {
    int depth;
    std::size_t index;
    std::string kind;
    std::int32_t bitmap;
    bool hidden;
    std::vector<VarToken> reads; // its source variables
};

// A module file as last seen on disk; a change of either means a rebuild.
struct FileStamp {
    bool exists = false;
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp stampOf(const std::string& path);

// `stem-N.ext` in `folder` for the lowest N from 1 that names nothing yet:
// what the window writes never replaces a file.
std::string freeFileName(const std::string& folder, const std::string& stem,
                         const std::string& ext);

// A value as a scenario or --set takes it: a number, int:N or text:S.
std::string valueText(const core::StoredValue& value);

// The row of the table of variables for a token; null for one not in it.
const VariableName* variableNamed(VarToken token);

class ViewModel {
public:
    // The host, panel, gauges and scenario (null: none) must outlive the model.
    ViewModel(core::Host& host, const panel::Panel& panel, std::vector<panel::PlacedGauge>& gauges,
              const panel::Scenario* scenario, std::string modules);

    // Playback. Without a scenario the time stays 0 and these do nothing.
    bool hasScenario() const { return scenario_ != nullptr; }
    std::size_t frame() const { return frame_; }
    std::size_t frameCount() const;
    double time() const;
    bool playing() const { return playing_; }
    void play();
    void pause() { playing_ = false; }
    // One scenario frame on, paused; its mouse actions happen.
    void stepFrame();
    // Straight to a frame, paused: its values, none of the mouse actions passed over.
    void seek(std::size_t frame);

    // The user's input. An edit holds against the scenario until the
    // scenario's next keyframe for the token, as a command does.
    void edit(VarToken token, const core::StoredValue& value);
    // The left button pressed at a panel pixel: a click on the gauge under it.
    panel::ActionDone press(std::int32_t x, std::int32_t y);
    // The button still held there, once a window frame: an area that repeats
    // while held is called once more; any other is left alone.
    panel::ActionDone holdOn(std::int32_t x, std::int32_t y);

    // One window frame of `seconds`: the scenario's frames due while playing
    // (each with its values and mouse actions), the commands sent, every
    // gauge's frame.
    void tick(double seconds);

    // What the window shows.
    std::vector<TokenInfo> tokens() const;
    // Whether the token holds a value given by hand against the scenario.
    bool heldByHand(VarToken token) const;
    // The frames that hold a keyframe or a mouse action of the scenario.
    std::vector<std::size_t> keyframeFrames() const;
    std::vector<std::size_t> actionFrames() const;
    // The frames at which values were given by hand.
    std::vector<std::size_t> handEditFrames() const;
    // The value as the user would type it: a number, int:N or text:S.
    std::string shownValue(VarToken token) const;
    const std::deque<KeyLogEntry>& keyLog() const { return keyLog_; }
    double clock() const { return clock_; }
    std::vector<ElementLine> elements(std::size_t gauge) const;
    // Why a gauge has no session after a reload (empty: none).
    const std::string& loadError(std::size_t gauge) const { return loadErrors_.at(gauge); }
    const std::vector<panel::PlacedGauge>& gauges() const { return gauges_; }

    // Reload: the gauges whose module file changed since it was last
    // (re)loaded, and each such gauge killed, unloaded, loaded and
    // initialised again. The host's variables stay as they are.
    std::vector<std::size_t> changedModules();
    void reload(std::size_t gauge);
    // Both, for the window's frame; the gauges reloaded.
    std::vector<std::size_t> reloadChanged();

    // What was done by hand: the edits and clicks in the order made, and a
    // count that grows with each (for "saved since?").
    const std::vector<HandEdit>& handEdits() const { return handEdits_; }
    const std::vector<HandClick>& handClicks() const { return handClicks_; }
    std::size_t handChanges() const { return handEdits_.size() + handClicks_.size(); }
    // The scenario with the hand's edits and clicks in it, as a scenario
    // file that `gaugehost run` replays: an edit holds until the scenario's
    // next keyframe for its token or a command on it, as in the window.
    // Refused when the scenario parser would refuse it (a text on a
    // circular token, too many clicks).
    ErrorOr<std::string> editedScenario() const;
    // The values held by hand now, as --set words of a command line.
    std::string setArguments() const;
    // Every key event since the window opened (up to kKeyHistoryMax), as CSV.
    std::string keyHistoryCsv() const;

private:
    void stepTo(std::size_t frame);
    void carryOutCommands(double t);
    void log(const panel::CommandDone& done);
    // When the hold of a hand edit ends, as a keyframe time: none while it lasts.
    std::optional<double> holdEnd(const HandEdit& edit) const;
    std::map<VarToken, std::map<double, core::StoredValue>> handKeyframes() const;

    core::Host& host_;
    const panel::Panel& panel_;
    std::vector<panel::PlacedGauge>& gauges_;
    const panel::Scenario* scenario_;
    std::string modules_;
    panel::PanelFrames frames_; // acts and runs the gauges; the model plays the scenario
    std::optional<panel::Playback> playback_;
    std::size_t frame_ = 0;
    std::size_t nextAction_ = 0;
    double sceneClock_ = 0.0; // seconds of scenario time played
    bool playing_ = false;
    double clock_ = 0.0;
    std::map<VarToken, core::StoredValue> edited_; // the last value the user gave each token
    std::deque<KeyLogEntry> keyLog_;
    std::vector<KeyLogEntry> keyHistory_;
    std::vector<HandEdit> handEdits_;
    std::vector<HandClick> handClicks_;
    // (token, scenario time) of each command carried out: where an edit's hold ends.
    std::set<std::pair<VarToken, double>> commandTimes_;
    std::vector<FileStamp> stamps_;
    std::vector<std::string> loadErrors_;
};

} // namespace k729::view
