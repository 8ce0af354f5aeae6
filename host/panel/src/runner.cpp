/*
 * Renders a panel of gauges through a scenario into a folder of pictures and a run.json report.
 * PanelRun reads and checks the panel and scenario, opens each gauge in one host, then steps and
 * draws every frame into one Cairo surface. Every Nth frame goes to the PNG frame writer and the
 * animated PNG, and up to twelve frames become contact-sheet thumbnails. RunLog gathers mouse
 * actions and key commands for the report and the summary. All files are written to a staging
 * folder beside the output and moved in only after the summary is printed, so the stages must run
 * in order: prepare, frames, write, summary, commit.
 */
#include "k729panel/runner.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include <nlohmann/json.hpp>

#include "k729core/files.h"
#include "k729core/host.h"
#include "k729core/platform.h"
#include "k729core/session.h"
#include "k729core/sound.h"
#include "k729panel/apng.h"
#include "k729panel/commands.h"
#include "k729panel/frame_writer.h"
#include "k729panel/panel_file.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"
#include "k729panel/scenario.h"
#include "k729plan/json.h"

namespace k729::panel {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The contact sheet shows at most 12 frames in 3 columns; a thumbnail is at most 360 pixels wide
// and never wider than the frame itself.
constexpr std::size_t kSheetFrames = 12;
constexpr int kSheetColumns = 3;
constexpr int kThumbnailWidth = 360;

// The progress of the frames: a bar redrawn in place on a terminal, a line
// every tenth otherwise.
class Progress {
public:
    // total_ is at least 1, so the divisions in update never divide by zero, even for a scenario
    // with no frames.
    Progress(std::ostream& err, std::string who, std::size_t total, bool terminal, bool enabled)
        : err_(err), who_(std::move(who)), total_(std::max<std::size_t>(total, 1)),
          terminal_(terminal), enabled_(enabled) {}

    // The percent is done * 100 / total_, rounded down; for example, 3 of 250 frames is 1% and
    // fills 3 * 30 / 250 = 0 of the 30 bar cells.
    void update(std::size_t done, double t) {
        if (!enabled_) return;
        const std::size_t percent = done * 100 / total_;
        if (terminal_) {
            // On a terminal, a frame whose percent is already shown is skipped; the last frame
            // always redraws the full bar and ends the line.
            if (percent == shown_ && done != total_) return;
            constexpr std::size_t kWidth = 30;
            const std::size_t filled = done * kWidth / total_;
            err_ << '\r' << who_ << ": [" << std::string(filled, '#')
                 << std::string(kWidth - filled, '.') << "] " << percent << "%  frame " << done
                 << '/' << total_ << "  " << seconds(t) << " s" << std::flush;
            if (done == total_) err_ << '\n';
        } else {
            // Off a terminal, a line is printed only when the tens digit of the percent changes,
            // for example at 10%, 20% and so on.
            if (percent / 10 == shown_ / 10 && done != total_) return;
            // Only the last frame reaches 100%, so this stops a second call with the final count
            // from printing the same line again.
            if (done == total_ && shown_ == 100) return;
            err_ << who_ << ": " << percent << "% (" << done << '/' << total_ << " frames, "
                 << seconds(t) << " s)\n";
        }
        shown_ = percent;
    }

private:
    std::ostream& err_;
    std::string who_;
    std::size_t total_;
    bool terminal_, enabled_;
    // No real percent exceeds 100, so the first update always prints; 1000 / 10 differs from every
    // percent / 10.
    std::size_t shown_ = 1000; // nothing shown yet
};

// Accepts "frame-" followed by at least four digits and then ".png", such as "frame-0012.png" or
// "frame-12345.png". It rejects "frame-12.png" and "frame-00a1.png". This is the shape frameFile
// produces.
bool isFrameFile(const std::string& name) {
    constexpr std::string_view kStart = "frame-", kEnd = ".png";
    if (name.size() < kStart.size() + 4 + kEnd.size() || !name.starts_with(kStart) ||
        !name.ends_with(kEnd))
        return false;
    const std::string digits =
        name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// The frames an earlier run recorded in its run.json: the only files of the
// folder a run removes, so that a user's own are never lost.
std::vector<std::string> earlierFrames(const fs::path& out) {
    // The report is read with a 64 MiB cap (64 << 20 bytes); a missing or unreadable run.json
    // gives an empty list.
    ErrorOr<std::string> text = core::readInputFile((out / kReportFile).string(), 64 << 20);
    if (text.isError()) return {};
    // Parsing runs with exceptions off, so malformed text yields a discarded value, which is not
    // an object and returns an empty list.
    const json report = json::parse(text.value(), nullptr, false);
    if (!report.is_object() || !report.contains("written") || !report["written"].is_array())
        return {};
    std::vector<std::string> frames;
    // Entries that are not objects, have no string "file", or whose name is not frame-shaped are
    // dropped, so only frame names reach the removal list.
    for (const json& entry : report["written"])
        if (entry.is_object() && entry.contains("file") && entry["file"].is_string() &&
            isFrameFile(entry["file"].get<std::string>()))
            frames.push_back(entry["file"].get<std::string>());
    return frames;
}

// A new file of the run's own staging folder.
ErrorOr<void> writeStaged(const std::string& path, std::string_view bytes) {
    // Any failure is reported with the path in front of the platform's own message.
    const ErrorOr<void> written = core::platform().writeNewFile(path, bytes);
    if (written.isError()) return Error{"cannot write " + path + ": " + written.error().message};
    return {};
}

// run.json's values as it has always written them: floats (1.0).
json numberJson(double v) {
    // Used for the before and after values of commands, so a whole number is still written in
    // float form.
    return plan::jsonNumber<json>(v, plan::NumberStyle::Float);
}

// The key events of a run as run.json lists them. A run of one event within
// a frame (a held button) is one entry with its count, the value before the
// first and after the last; past kMaxLoggedCommands entries the rest are
// only counted, so that no scenario or module makes the report unbounded.
class CommandLog {
public:
    // Caps the number of entries, not events; a held key folded into one entry counts once toward
    // the cap.
    static constexpr std::size_t kMaxLoggedCommands = 10000;

    // A repeat needs an earlier event (seen_), the same frame and the same event id. For example,
    // event 7 three times in frame 5 is one entry with count 3: it keeps the first result's before
    // value and takes the last one's after. Event 7 again in frame 6 starts a new entry.
    void add(std::size_t frame, double t, KeyEventId event, const CommandResult& result) {
        const bool sameRun = seen_ && frame == lastFrame_ && event == lastEvent_;
        seen_ = true;
        lastFrame_ = frame;
        lastEvent_ = event;
        // If the run's first event came after the cap (lastLogged_ false), each repeat falls
        // through and is counted separately in notLogged_.
        if (sameRun && lastLogged_) {
            Entry& e = entries_.back();
            ++e.count;
            e.result.after = result.after;
            return;
        }
        // Entries only grow, so once the cap is reached every later event goes to notLogged_.
        lastLogged_ = entries_.size() < kMaxLoggedCommands;
        if (lastLogged_)
            entries_.push_back({t, event, result, 1});
        else
            ++notLogged_;
    }

    std::uint64_t notLogged() const { return notLogged_; }

    // An event no rule matched gets "unknown": true instead of token, what, before and after;
    // "count" is written only when above 1.
    json toJson() const {
        json list = json::array();
        for (const Entry& e : entries_) {
            json entry = {{"time", e.time}, {"event", e.event}};
            if (e.result.rule) {
                entry["token"] = e.result.rule->token;
                entry["what"] = e.result.rule->what;
                entry["before"] = numberJson(e.result.before);
                entry["after"] = numberJson(e.result.after);
            } else {
                entry["unknown"] = true;
            }
            if (e.count > 1) entry["count"] = e.count;
            list.push_back(std::move(entry));
        }
        return list;
    }

private:
    struct Entry {
        double time;
        KeyEventId event;
        CommandResult result;
        std::uint64_t count;
    };
    std::vector<Entry> entries_;
    std::uint64_t notLogged_ = 0;
    // seen_ is needed because a real first event may have frame 0 and id 0, which would otherwise
    // look like a repeat of the zeroed fields.
    bool seen_ = false, lastLogged_ = false;
    std::size_t lastFrame_ = 0;
    KeyEventId lastEvent_ = 0;
};

// What run.json and the summary say of the frames' mouse actions and commands.
class RunLog {
public:
    RunLog(const Scenario& scenario) : scenario_(scenario) {}

    // The totals here are not capped, unlike the CommandLog entries, so the summary counts every
    // command even past kMaxLoggedCommands.
    void add(const FrameDone& done, std::size_t frame, double t) {
        for (const ActionDone& a : done.actions)
            mouse_.push_back(actionEntry(*a.action, a, t));
        for (const CommandDone& c : done.commands) {
            // Increments whichever counter the condition selects: known commands when a rule
            // matched, unknown events otherwise.
            ++(c.result.rule ? commandsDone_ : unknownEvents_);
            commands_.add(frame, t, c.event.event, c.result);
        }
    }

    json mouse() const { return mouse_; }
    const CommandLog& commands() const { return commands_; }
    std::size_t actionsDone() const { return actionsDone_; }
    const std::vector<std::string>& skipped() const { return skipped_; }
    std::size_t commandsDone() const { return commandsDone_; }
    std::size_t unknownEvents() const { return unknownEvents_; }

private:
    // A nonzero repeats makes the action a "hold". When a gauge took the click, the entry records
    // the gauge's local point and its calls and counts as done. Otherwise the reason is chosen in
    // order: no gauge under the point, the gauge failed, it has no session (not built), or it has
    // no click area there. A skipped line reads "<time> s click at (x, y) (<scenario>:<line>):
    // <reason>".
    json actionEntry(const MouseAction& a, const ActionDone& done, double t) {
        const char* kind = a.repeats ? "hold" : "click";
        json entry = {{"line", a.line}, {"time", t}, {"action", kind}, {"x", a.x}, {"y", a.y}};
        if (a.repeats) entry["repeats"] = a.repeats;
        const ClickTarget& target = done.target;
        if (target.gauge) {
            entry["gauge"] = target.gauge->place.name;
            entry["at"] = {target.x, target.y};
            entry["calls"] = done.calls;
            ++actionsDone_;
            return entry;
        }
        std::string why;
        if (!target.under) {
            why = "no gauge there";
        } else if (!target.under->failure.empty()) {
            why = target.under->place.name + " has failed";
            entry["gauge"] = target.under->place.name;
        } else if (!target.under->session) {
            why = target.under->place.name + " is not built yet";
            entry["gauge"] = target.under->place.name;
        } else {
            why = target.under->place.name + " has no click area there";
            entry["gauge"] = target.under->place.name;
        }
        entry["skipped"] = why;
        skipped_.push_back(seconds(t) + " s " + kind + " at (" + std::to_string(a.x) + ", " +
                           std::to_string(a.y) + ") (" + scenario_.source + ":" +
                           std::to_string(a.line) + "): " + why);
        return entry;
    }

    const Scenario& scenario_;
    json mouse_ = json::array();
    CommandLog commands_;
    std::vector<std::string> skipped_;
    std::size_t actionsDone_ = 0, commandsDone_ = 0, unknownEvents_ = 0;
};

// The frames of the contact sheet: evenly spread from the first to the last.
std::vector<std::size_t> sheetFrames(std::size_t count) {
    std::vector<std::size_t> picks;
    const std::size_t n = std::min(count, kSheetFrames);
    for (std::size_t i = 0; i < n; ++i)
        picks.push_back(n == 1 ? 0 : (i * (count - 1) + (n - 1) / 2) / (n - 1));
    return picks;
}

} // namespace

// Zero-padded to at least four digits: 7 gives "frame-0007.png" and 12345 gives "frame-12345.png".
// The 32-byte buffer holds the 20 digits of the largest size_t plus the fixed text.
std::string frameFile(std::size_t written) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04zu.png", written);
    return name;
}

namespace {

// Everything that can be wrong with the inputs, found before anything is
// written.
ErrorOr<void> checkInputs(const RunOptions& o, const Panel& panel, const Scenario& scenario) {
    // Checked in order: the scale's range, then the frame's larger side (the panel's larger side
    // times the scale, such as 800 * 3 = 2400 for an 800x600 panel), then the --frames-every
    // range, then that every action lies inside the panel. All of this happens before the Cairo
    // surface in prepare is made.
    const int scale = o.picture.draw.scale;
    if (!render::kScaleRange.holds(scale))
        return render::kScaleRange.refusal("--scale", std::to_string(scale));
    if (std::max(panel.width, panel.height) * scale > kMaxFrameSide)
        return Error{"--scale " + std::to_string(scale) + ": the " + std::to_string(panel.width) +
                     "x" + std::to_string(panel.height) + " panel would be more than " +
                     std::to_string(kMaxFrameSide) + " pixels a side"};
    if (const std::uint32_t every = o.picture.framesEvery; !kFramesEveryRange.holds(every))
        return kFramesEveryRange.refusal("--frames-every", std::to_string(every));
    return checkActionsInside(scenario, panel);
}

// The output folder, a link to a folder followed, once every file the run
// will write may take its place there.
ErrorOr<fs::path> outputFolder(const RunOptions& o, const Scenario& scenario) {
    // The target from checkOutputFolder is made absolute and lexically normalized. A trailing
    // separator leaves an empty filename, so the parent is taken: "/tmp/out/" becomes "/tmp/out".
    // A root such as "/" is refused.
    const PanelPictureOptions& p = o.picture;
    if (p.out.empty()) return Error{"--out \"\" does not name a folder"};
    ErrorOr<std::string> target = core::checkOutputFolder(p.out);
    if (target.isError()) return Error{"--out " + target.error().message};
    fs::path folder;
    try {
        folder = fs::absolute(fs::path(target.value())).lexically_normal();
    } catch (const fs::filesystem_error& e) { // no current folder to start from
        return Error{e.what()};
    }
    if (!folder.has_filename()) folder = folder.parent_path();
    if (!folder.has_filename() || folder == folder.root_path())
        return Error{"--out \"" + p.out + "\" does not name a folder"};
    if (ErrorOr<void> modules = core::checkInputFolder(p.modules); modules.isError())
        return Error{"--modules " + modules.error().message};
    std::vector<std::string> targets;
    // Uses the same rule as frames() (i % framesEvery == 0). For example, 100 frames at every 3
    // checks frame-0000.png to frame-0033.png, 34 names, plus the three fixed files.
    for (std::size_t i = 0; i < scenario.frameCount(); i += p.framesEvery)
        targets.push_back(frameFile(targets.size()));
    for (const char* name : {kContactSheetFile, kAnimationFile, kReportFile})
        targets.push_back(name);
    TRY(core::checkFolderTargets(folder.string(), targets));
    return folder;
}

// What the gauges and the host reported. A fault a gauge makes every frame
// is listed once, with its count.
std::vector<std::string> faultsOf(const std::vector<PlacedGauge>& gauges, const core::Host& host) {
    // Faults are counted by their full text and listed in first-seen order: each gauge's failure
    // and session errors, then the host's problems. A text seen three times becomes "<text> (3
    // times)".
    std::vector<std::string> order;
    std::map<std::string, std::size_t> count;
    auto fault = [&](std::string what) {
        if (count[what]++ == 0) order.push_back(std::move(what));
    };
    for (const PlacedGauge& g : gauges) {
        if (!g.failure.empty()) fault(g.place.name + ": " + g.failure);
        if (g.session)
            for (const std::string& e : g.session->errors())
                fault(g.place.name + ": " + e);
    }
    for (const core::HostCallProblem& p : host.problems())
        fault("host: " + p.describe());
    std::vector<std::string> faults;
    for (const std::string& f : order) {
        const std::size_t times = count[f];
        faults.push_back(times > 1 ? f + " (" + std::to_string(times) + " times)" : f);
    }
    return faults;
}

json gaugesJson(const std::vector<PlacedGauge>& gauges) {
    // Starts as null, but report() adds the list only when there are gauges, so run.json never
    // holds a null here.
    json list;
    for (const PlacedGauge& g : gauges) {
        // "built" is false only for a gauge with neither a session nor a failure, which is the
        // not-built-yet case.
        list.push_back({{"gauge", g.place.name},
                        {"module", g.place.module},
                        {"x", g.place.x},
                        {"y", g.place.y},
                        {"width", g.place.width},
                        {"height", g.place.height},
                        {"built", g.session != nullptr || !g.failure.empty()}});
        if (!g.failure.empty()) list.back()["failed"] = g.failure;
    }
    return list;
}

// What a finished run says on standard output.
struct Summary {
    std::string who, folder;
    const Panel& panel;
    const Scenario& scenario;
    std::size_t written, sheetFrames, storedFrames;
    std::uint32_t framesEvery;
    std::size_t gauges;
    std::vector<std::string> notBuilt;
    std::vector<std::string> failed;
    const RunLog& log;
};

// Drawn gauges are the total minus those not built and those failed. Not-built names are cut at
// kNotBuiltNamed, followed by "and N more". For example, 34 written frames at every 3 print
// "frame-0000.png to frame-0033.png (34 frames, one in 3)".
void printSummary(std::ostream& out, const Summary& s) {
    out << s.who << ": " << s.scenario.frameCount() << " frames (" << seconds(s.scenario.duration)
        << " s at " << seconds(s.scenario.fps) << " fps) of " << s.panel.source << " through "
        << s.scenario.source << "\n";
    out << "  pictures in " << s.folder << "/\n";
    out << "    " << frameFile(0);
    if (s.written > 1) out << " to " << frameFile(s.written - 1);
    out << "  (" << s.written << " frames";
    if (s.framesEvery > 1) out << ", one in " << s.framesEvery;
    out << ")\n";
    out << "    " << kContactSheetFile << "  (" << s.sheetFrames << " frames)\n";
    out << "    " << kAnimationFile << "  (animated PNG, " << s.storedFrames << " stored frames)\n";
    out << "    " << kReportFile << "  (gauges, mouse actions, commands)\n";
    out << "  gauges: " << (s.gauges - s.notBuilt.size() - s.failed.size()) << " drawn";
    if (!s.failed.empty()) {
        out << ", " << s.failed.size() << " failed (";
        for (std::size_t i = 0; i < s.failed.size(); ++i)
            out << (i ? ", " : "") << s.failed[i];
        out << ")";
    }
    if (!s.notBuilt.empty()) {
        out << ", " << s.notBuilt.size() << " not built yet (";
        const std::size_t named = std::min(s.notBuilt.size(), kNotBuiltNamed);
        for (std::size_t i = 0; i < named; ++i)
            out << (i ? ", " : "") << s.notBuilt[i];
        if (named < s.notBuilt.size()) out << " and " << s.notBuilt.size() - named << " more";
        out << ")";
    }
    out << "\n  mouse: " << s.log.actionsDone() << " carried out, " << s.log.skipped().size()
        << " skipped\n";
    for (const std::string& skipped : s.log.skipped())
        out << "    skipped: " << skipped << '\n';
    out << "  commands: " << s.log.commandsDone() << " carried out";
    if (s.log.unknownEvents())
        out << ", " << s.log.unknownEvents() << " key events the model does not know";
    if (s.log.commands().notLogged())
        out << "; run.json lists the first " << CommandLog::kMaxLoggedCommands << " entries, "
            << s.log.commands().notLogged() << " more key events are only counted";
    out << '\n';
}

// A run in stages: prepare (the inputs read and checked, the gauges opened,
// the staging folder made), frames (each stepped, drawn and handed to the
// writers), write (the contact sheet, the animation and run.json), the
// summary printed, and commit (every file moved into the output folder).
class PanelRun {
public:
    // who_ is "gaugehost <command>" and starts every message the run prints.
    PanelRun(const RunOptions& o, std::ostream& err)
        : o_(o), err_(err), who_("gaugehost " + o.command) {}

    const std::string& who() const { return who_; }
    ErrorOr<void> prepare();
    ErrorOr<void> frames();
    ErrorOr<void> write();
    // Moves the staged files into the output folder.
    ErrorOr<void> commit();
    // Prints the summary; the run's exit status.
    int summary(std::ostream& out) const;

private:
    ErrorOr<void> readInputs();
    ErrorOr<void> openAll();
    ErrorOr<void> makeStaging();
    void drawFrame(std::size_t i, PanelFrames& stepper);
    json report() const;
    std::vector<std::string> failedGauges() const;
    // The frames an earlier try drew and warned of already: up to the
    // latest failure.
    std::size_t toldUntil() const {
        // For example, failures at frames 40 and 120 give 120, and drawFrame stays quiet for
        // frames before it; a failure without a frame counts as 0.
        std::size_t until = 0;
        for (const core::ModuleFailure& f : o_.failed)
            until = std::max<std::size_t>(until, f.frame.value_or(0));
        return until;
    }
    ErrorOr<std::string> reportText() const;
    int frameWidth() const { return panel_.width * o_.picture.draw.scale; }
    int frameHeight() const { return panel_.height * o_.picture.draw.scale; }

    const RunOptions& o_;
    std::ostream& err_;
    const std::string who_;
    // Gone in reverse order: the writers first, then the staging folder,
    // the gauges (each killed and unloaded), the host last.
    Panel panel_;
    Scenario scenario_;
    fs::path outFolder_;
    std::optional<core::Host> host_;
    std::vector<PlacedGauge> gauges_;
    std::vector<std::string> notBuilt_;
    std::optional<core::Staging> staging_;
    render::Surface frame_;
    double delay_ = 0;
    std::optional<ApngWriter> animation_;
    std::optional<FrameWriter> frameFiles_;
    std::vector<std::size_t> picks_;
    std::vector<render::Surface> thumbnails_;
    std::vector<std::string> thumbnailLabels_;
    // Each (gauge, problem text) pair is warned at most once in a run.
    std::set<std::pair<std::string, std::string>> warned_;
    // Bound to the scenario_ member declared above it; readInputs later assigns into that same
    // object, so the reference stays valid and sees the parsed scenario.
    RunLog log_{scenario_};
    std::size_t written_ = 0;
    std::vector<std::string> faults_;
};

// readInputs must come first because it gives the panel size and the output folder; the staging
// folder must exist before the animation writer is given its file.
ErrorOr<void> PanelRun::prepare() {
    TRY(readInputs());
    TRY(openAll());
    TRY(makeStaging());
    frame_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameWidth(), frameHeight()));
    if (cairo_surface_status(frame_.get()) != CAIRO_STATUS_SUCCESS)
        return Error{"cannot make a " + std::to_string(frameWidth()) + "x" +
                     std::to_string(frameHeight()) + " frame"};
    // The delay in milliseconds for each stored animation frame: at 30 fps every 2nd frame,
    // round(66.67) = 67. It is clamped to 1..65535 to fit the 16-bit delay passed to the
    // animation.
    delay_ = std::clamp(std::round(1000.0 * o_.picture.framesEvery / scenario_.fps), 1.0, 65535.0);
    animation_.emplace(frameWidth(), frameHeight(), staging_->file(kAnimationFile));
    frameFiles_.emplace(); // encodes on every processor while the next frames are drawn
    // Picks are indices over all scenario frames, not only the written ones, so thumbnails can
    // show frames that are not stored.
    picks_ = sheetFrames(scenario_.frameCount());
    return {};
}

ErrorOr<void> PanelRun::readInputs() {
    // When o_.panelFiles is not set, the files beside the panel's source are used.
    panel_ = TRY(parsePanel(o_.panelText, o_.panelSource));
    TRY(readPicture(panel_, o_.panelFiles ? o_.panelFiles : filesBeside(o_.panelSource)));
    scenario_ = TRY(parseScenario(o_.scenarioText, o_.scenarioSource));
    TRY(checkInputs(o_, panel_, scenario_));
    // The output folder is checked last, because it needs the scenario's frame count to list every
    // frame name.
    outFolder_ = TRY(outputFolder(o_, scenario_));
    return {};
}

ErrorOr<void> PanelRun::openAll() {
    core::prepareSound(core::SoundMode::Present);
    host_.emplace();
    std::vector<std::string> warnings;
    gauges_ = TRY(openGauges(*host_, panel_, o_.picture.modules, warnings, o_.failed));
    // A retry (o_.failed not empty) stays quiet here, since the first try printed the same
    // warnings.
    if (o_.failed.empty()) // else an earlier try said them
        for (const std::string& w : warnings)
            err_ << who_ << ": warning: " << w << '\n';
    for (const PlacedGauge& g : gauges_)
        if (!g.session && g.failure.empty()) notBuilt_.push_back(g.place.name);
    return {};
}

// The staging folder sits beside the output, so that the files move in by renaming.
ErrorOr<void> PanelRun::makeStaging() {
    // Makes the parent folder and clears stale stagings for this output name. The staging name
    // includes the process id, so another process gets a different folder. Any leftover of the
    // same name is removed before the folder is made afresh.
    const fs::path parent = outFolder_.parent_path();
    const std::string name = outFolder_.filename().string();
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return Error{"cannot make " + parent.string() + ": " + ec.message()};
    core::removeStaleStagings(parent.string(), name);
    staging_.emplace((parent / core::stagingName(name, core::platform().processId())).string());
    fs::remove_all(staging_->folder(), ec);
    if (!fs::create_directory(staging_->folder(), ec))
        return Error{"cannot make " + staging_->folder() + ": " + ec.message()};
    return {};
}

ErrorOr<void> PanelRun::frames() {
    // For example, with framesEvery 3, frames 0, 3 and 6 are written as frame-0000.png,
    // frame-0001.png and frame-0002.png. The animation receives the same frames with the same
    // delay.
    const std::size_t count = scenario_.frameCount();
    Progress progress(err_, who_, count, o_.terminal, o_.progress);
    PanelFrames stepper(*host_, gauges_, &scenario_, &o_.failed);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = scenario_.timeOf(i);
        drawFrame(i, stepper);
        if (i % o_.picture.framesEvery == 0) {
            const std::string file = frameFile(written_++);
            TRY(frameFiles_->add(frame_.get(), staging_->file(file)));
            TRY(animation_->add(frame_.get(), static_cast<std::uint16_t>(delay_)));
        }
        // There are at most twelve picks, so a linear search per frame is enough.
        if (std::find(picks_.begin(), picks_.end(), i) != picks_.end()) {
            thumbnails_.push_back(thumbnail(frame_.get(), std::min(kThumbnailWidth, frameWidth())));
            // The label's time is rounded to a tenth of a second: t = 1.26 is labelled 1.3.
            thumbnailLabels_.push_back(seconds(std::round(t * 10) / 10) + " s  (frame " +
                                       std::to_string(i) + ")");
        }
        progress.update(i + 1, t);
    }
    // What fails from here on (the gauges killed and unloaded) fails after the last frame.
    const auto after = static_cast<std::uint32_t>(count);
    core::watchFrame(after);
    dropFailed(gauges_, o_.failed, after);
    // The frame writer's finish gives the run's result; an error from it fails the run before
    // anything is written to the sheet or report.
    return frameFiles_->finish();
}

// Frame i stepped and drawn; what could not be drawn is said once.
void PanelRun::drawFrame(std::size_t i, PanelFrames& stepper) {
    // The frame is stepped and its actions and commands are logged before it is drawn, so the
    // picture shows frame i's state.
    log_.add(stepper.step(i), i, scenario_.timeOf(i));
    std::vector<DrawProblem> problems;
    drawPanel(frame_.get(), panel_, gauges_, o_.picture.draw, problems);
    for (const DrawProblem& p : problems)
        if (warned_.insert({p.gauge, p.what}).second && i >= toldUntil())
            err_ << who_ << ": warning: " << p.gauge << ": " << p.what << '\n';
}

json PanelRun::report() const {
    // The files written, listed only now: every Nth frame, from the first.
    json written = json::array();
    for (std::size_t k = 0; k < written_; ++k) {
        // Written file k is frame k * framesEvery: at every 3, frame-0002.png is frame 6, with
        // that frame's time.
        const std::size_t frame = k * o_.picture.framesEvery;
        written.push_back(
            {{"file", frameFile(k)}, {"frame", frame}, {"time", scenario_.timeOf(frame)}});
    }
    json report = {{"panel", panel_.source},
                   {"scenario", scenario_.source},
                   {"fps", scenario_.fps},
                   {"duration", scenario_.duration},
                   {"frames", scenario_.frameCount()},
                   {"scale", o_.picture.draw.scale},
                   {"night", o_.picture.draw.night},
                   {"written", std::move(written)},
                   {"mouse", log_.mouse()},
                   {"commands", log_.commands().toJson()},
                   {"faults", faults_}};
    if (!gauges_.empty()) report["gauges"] = gaugesJson(gauges_);
    // Present only when events went past the cap, giving how many were counted but not listed.
    if (log_.commands().notLogged()) report["commandsNotLogged"] = log_.commands().notLogged();
    return report;
}

// run.json's text. The library refuses text that is not UTF-8, which a
// gauge's name or fault may be: the run fails with its message.
ErrorOr<std::string> PanelRun::reportText() const {
    try {
        return report().dump(2) + '\n';
    } catch (const json::exception& e) {
        return Error{e.what()};
    }
}

ErrorOr<void> PanelRun::write() {
    // Faults are gathered only after frames(), so failures while the gauges are killed and
    // unloaded after the last frame are included.
    faults_ = faultsOf(gauges_, *host_);
    for (const std::string& f : faults_)
        err_ << who_ << ": " << f << '\n';
    // The report text is built first, so a gauge name that is not UTF-8 stops the run before the
    // sheet and animation are written.
    const std::string report = TRY(reportText());
    const render::Surface sheet =
        contactSheet(thumbnails_, thumbnailLabels_,
                     panel_.source + "  |  " + scenario_.source + "  |  " +
                         std::to_string(scenario_.frameCount()) + " frames at " +
                         seconds(scenario_.fps) + " fps",
                     kSheetColumns);
    TRY(render::writePng(sheet.get(), staging_->file(kContactSheetFile)));
    TRY(animation_->finish());
    TRY(writeStaged(staging_->file(kReportFile), report));
    return {};
}

ErrorOr<void> PanelRun::commit() {
    // The frame names from the output folder's previous run.json are the only earlier files the
    // commit is given to remove.
    return staging_->commit(outFolder_.string(), earlierFrames(outFolder_));
}

std::vector<std::string> PanelRun::failedGauges() const {
    std::vector<std::string> names;
    for (const PlacedGauge& g : gauges_)
        if (!g.failure.empty()) names.push_back(g.place.name);
    return names;
}

// The exit status is OK only when write() found no faults, so this must be called after write.
int PanelRun::summary(std::ostream& out) const {
    printSummary(out, {who_, o_.picture.out, panel_, scenario_, written_, picks_.size(),
                       animation_->frames(), o_.picture.framesEvery, gauges_.size(), notBuilt_,
                       failedGauges(), log_});
    return faults_.empty() ? plan::kExitOk : plan::kExitFoundProblems;
}

int runUnguarded(const RunOptions& o, std::ostream& out, std::ostream& err) {
    PanelRun run(o, err);
    int status = plan::kExitOk;
    // An error from any stage ends the run with a bad-usage status, including one from commit
    // after the summary has already been printed.
    const ErrorOr<void> done = [&]() -> ErrorOr<void> {
        TRY(run.prepare());
        TRY(run.frames());
        TRY(run.write());
        // The summary is out before the files move in: should it not get
        // through, nothing is committed.
        status = run.summary(out);
        // If the printed summary cannot be flushed, commit is never reached and the output folder
        // stays as it was.
        TRY(core::flushPrinted(out));
        return run.commit();
    }();
    if (done.isError()) {
        err << run.who() << ": " << done.error().message << '\n';
        return plan::kExitBadUsage;
    }
    return status;
}

} // namespace

int runPanel(const RunOptions& o, std::ostream& out, std::ostream& err) {
    // The run writes into a staging folder that goes away on any way out;
    // what the standard library may throw anywhere (no memory, no thread for
    // an encoder) writes nothing either.
    try {
        return runUnguarded(o, out, err);
    } catch (const std::exception& e) {
        // errorOf turns the exception into the message printed after the command's name.
        err << "gaugehost " << o.command << ": " << errorOf(e).message << '\n';
        return plan::kExitBadUsage;
    }
}

} // namespace k729::panel
