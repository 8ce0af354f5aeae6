#include "k729panel/runner.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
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

constexpr std::size_t kSheetFrames = 12;
constexpr int kSheetColumns = 3;
constexpr int kThumbnailWidth = 360;

// The progress of the frames: a bar redrawn in place on a terminal, a line
// every tenth otherwise.
class Progress {
public:
    Progress(std::ostream& err, std::string who, std::size_t total, bool terminal, bool enabled)
        : err_(err), who_(std::move(who)), total_(std::max<std::size_t>(total, 1)),
          terminal_(terminal), enabled_(enabled) {}

    void update(std::size_t done, double t) {
        if (!enabled_) return;
        const std::size_t percent = done * 100 / total_;
        if (terminal_) {
            if (percent == shown_ && done != total_) return;
            constexpr std::size_t kWidth = 30;
            const std::size_t filled = done * kWidth / total_;
            err_ << '\r' << who_ << ": [" << std::string(filled, '#')
                 << std::string(kWidth - filled, '.') << "] " << percent << "%  frame " << done
                 << '/' << total_ << "  " << seconds(t) << " s" << std::flush;
            if (done == total_) err_ << '\n';
        } else {
            if (percent / 10 == shown_ / 10 && done != total_) return;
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
    std::size_t shown_ = 1000; // nothing shown yet
};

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
    ErrorOr<std::string> text = core::readInputFile((out / kReportFile).string(), 64 << 20);
    if (text.isError()) return {};
    const json report = json::parse(text.value(), nullptr, false);
    if (!report.is_object() || !report.contains("written") || !report["written"].is_array())
        return {};
    std::vector<std::string> frames;
    for (const json& entry : report["written"])
        if (entry.is_object() && entry.contains("file") && entry["file"].is_string() &&
            isFrameFile(entry["file"].get<std::string>()))
            frames.push_back(entry["file"].get<std::string>());
    return frames;
}

// A new file of the run's own staging folder.
ErrorOr<void> writeStaged(const std::string& path, std::string_view bytes) {
    const ErrorOr<void> written = core::platform().writeNewFile(path, bytes);
    if (written.isError()) return Error{"cannot write " + path + ": " + written.error().message};
    return {};
}

// run.json's values as it has always written them: floats (1.0).
json numberJson(double v) {
    return plan::jsonNumber<json>(v, plan::NumberStyle::Float);
}

// The key events of a run as run.json lists them. A run of one event within
// a frame (a held button) is one entry with its count, the value before the
// first and after the last; past kMaxLoggedCommands entries the rest are
// only counted, so that no scenario or module makes the report unbounded.
class CommandLog {
public:
    static constexpr std::size_t kMaxLoggedCommands = 10000;

    void add(std::size_t frame, double t, KeyEventId event, const CommandResult& result) {
        const bool sameRun = seen_ && frame == lastFrame_ && event == lastEvent_;
        seen_ = true;
        lastFrame_ = frame;
        lastEvent_ = event;
        if (sameRun && lastLogged_) {
            Entry& e = entries_.back();
            ++e.count;
            e.result.after = result.after;
            return;
        }
        lastLogged_ = entries_.size() < kMaxLoggedCommands;
        if (lastLogged_)
            entries_.push_back({t, event, result, 1});
        else
            ++notLogged_;
    }

    std::uint64_t notLogged() const { return notLogged_; }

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
    bool seen_ = false, lastLogged_ = false;
    std::size_t lastFrame_ = 0;
    KeyEventId lastEvent_ = 0;
};

// What run.json and the summary say of the frames' mouse actions and commands.
class RunLog {
public:
    RunLog(const Scenario& scenario) : scenario_(scenario) {}

    void add(const FrameDone& done, std::size_t frame, double t) {
        for (const ActionDone& a : done.actions)
            mouse_.push_back(actionEntry(*a.action, a, t));
        for (const CommandDone& c : done.commands) {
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

std::string frameFile(std::size_t written) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04zu.png", written);
    return name;
}

namespace {

// Everything that can be wrong with the inputs, found before anything is
// written.
ErrorOr<void> checkInputs(const RunOptions& o, const Panel& panel, const Scenario& scenario) {
    if (o.scale < 1 || o.scale > render::kMaxScale)
        return Error{"--scale " + std::to_string(o.scale) + ": expected a whole number from 1 to " +
                     std::to_string(render::kMaxScale)};
    if (std::max(panel.width, panel.height) * o.scale > kMaxFrameSide)
        return Error{"--scale " + std::to_string(o.scale) + ": the " + std::to_string(panel.width) +
                     "x" + std::to_string(panel.height) + " panel would be more than " +
                     std::to_string(kMaxFrameSide) + " pixels a side"};
    if (o.framesEvery < 1 || o.framesEvery > kMaxFramesEvery)
        return Error{"--frames-every " + std::to_string(o.framesEvery) + ": expected 1 to " +
                     std::to_string(kMaxFramesEvery)};
    for (const MouseAction& a : scenario.actions)
        if (a.x < 0 || a.y < 0 || a.x >= panel.width || a.y >= panel.height)
            return Error{located(scenario.source, a.line,
                                 "(" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                                     ") lies outside the " + std::to_string(panel.width) + "x" +
                                     std::to_string(panel.height) + " panel " + panel.source)};
    return {};
}

// The output folder, a link to a folder followed, once every file the run
// will write may take its place there.
ErrorOr<fs::path> outputFolder(const RunOptions& o, const Scenario& scenario) {
    if (o.out.empty()) return Error{"--out \"\" does not name a folder"};
    ErrorOr<std::string> target = core::checkOutputFolder(o.out);
    if (target.isError()) return Error{"--out " + target.error().message};
    fs::path folder = fs::absolute(fs::path(target.value())).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    if (!folder.has_filename() || folder == folder.root_path())
        return Error{"--out \"" + o.out + "\" does not name a folder"};
    std::error_code ec;
    if (!o.modules.empty() && !fs::is_directory(o.modules, ec)) {
        const std::string kind = core::describeEntry(o.modules);
        return Error{"--modules " + o.modules + ": " +
                     (kind.empty() ? "no such folder" : "is " + kind + ", not a folder")};
    }
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < scenario.frameCount(); i += o.framesEvery)
        targets.push_back(frameFile(targets.size()));
    for (const char* name : {kContactSheetFile, kAnimationFile, kReportFile})
        targets.push_back(name);
    TRY(core::checkFolderTargets(folder.string(), targets));
    return folder;
}

// What the gauges and the host reported. A fault a gauge makes every frame
// is listed once, with its count.
std::vector<std::string> faultsOf(const std::vector<PlacedGauge>& gauges, const core::Host& host) {
    std::vector<std::string> order;
    std::map<std::string, std::size_t> count;
    auto fault = [&](std::string what) {
        if (count[what]++ == 0) order.push_back(std::move(what));
    };
    for (const PlacedGauge& g : gauges)
        if (g.session)
            for (const std::string& e : g.session->errors())
                fault(g.place.name + ": " + e);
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
    json list;
    for (const PlacedGauge& g : gauges)
        list.push_back({{"gauge", g.place.name},
                        {"module", g.place.module},
                        {"x", g.place.x},
                        {"y", g.place.y},
                        {"width", g.place.width},
                        {"height", g.place.height},
                        {"built", g.session != nullptr}});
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
    const RunLog& log;
};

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
    out << "  gauges: " << (s.gauges - s.notBuilt.size()) << " drawn";
    if (!s.notBuilt.empty()) {
        out << ", " << s.notBuilt.size() << " not built yet (";
        for (std::size_t i = 0; i < s.notBuilt.size(); ++i)
            out << (i ? ", " : "") << s.notBuilt[i];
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

int runUnguarded(const RunOptions& o, std::ostream& out, std::ostream& err) {
    const std::string who = "gaugehost " + o.command;
    auto bad = [&](const std::string& message) {
        err << who << ": " << message << '\n';
        return kRunBadInput;
    };

    ErrorOr<Panel> parsedPanel = parsePanel(o.panelText, o.panelSource);
    if (parsedPanel.isError()) return bad(parsedPanel.error().message);
    if (ErrorOr<void> read = readPicture(parsedPanel.value(),
                                         o.panelFiles ? o.panelFiles : filesBeside(o.panelSource));
        read.isError())
        return bad(read.error().message);
    const Panel& panel = parsedPanel.value();
    ErrorOr<Scenario> parsedScenario = parseScenario(o.scenarioText, o.scenarioSource);
    if (parsedScenario.isError()) return bad(parsedScenario.error().message);
    const Scenario& scenario = parsedScenario.value();
    if (ErrorOr<void> checked = checkInputs(o, panel, scenario); checked.isError())
        return bad(checked.error().message);
    ErrorOr<fs::path> outFolder = outputFolder(o, scenario);
    if (outFolder.isError()) return bad(outFolder.error().message);

    core::prepareSound(core::SoundMode::Present);
    core::Host host;
    std::vector<std::string> warnings;
    ErrorOr<std::vector<PlacedGauge>> opened = openGauges(host, panel, o.modules, warnings);
    if (opened.isError()) return bad(opened.error().message);
    for (const std::string& w : warnings)
        err << who << ": warning: " << w << '\n';
    std::vector<PlacedGauge> gauges = opened.release();
    std::vector<std::string> notBuilt;
    for (const PlacedGauge& g : gauges)
        if (!g.session) notBuilt.push_back(g.place.name);

    // The staging folder sits beside the output, so that the files move in by
    // renaming.
    const fs::path parent = outFolder.value().parent_path();
    const std::string name = outFolder.value().filename().string();
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return bad("cannot make " + parent.string() + ": " + ec.message());
    core::removeStaleStagings(parent.string(), name);
    core::Staging staging(
        (parent / core::stagingName(name, core::platform().processId())).string());
    fs::remove_all(staging.folder(), ec);
    if (!fs::create_directory(staging.folder(), ec))
        return bad("cannot make " + staging.folder() + ": " + ec.message());

    const int frameWidth = panel.width * o.scale, frameHeight = panel.height * o.scale;
    render::Surface frame(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameWidth, frameHeight));
    if (cairo_surface_status(frame.get()) != CAIRO_STATUS_SUCCESS)
        return bad("cannot make a " + std::to_string(frameWidth) + "x" +
                   std::to_string(frameHeight) + " frame");
    const PanelDrawOptions drawOptions{o.scale, o.night, o.areas};
    const double delay =
        std::clamp(std::round(1000.0 * o.framesEvery / scenario.fps), 1.0, 65535.0);
    ApngBuilder animation(frameWidth, frameHeight);
    FrameWriter frameFiles; // encodes on every processor while the next frames are drawn

    const std::size_t frames = scenario.frameCount();
    const std::vector<std::size_t> picks = sheetFrames(frames);
    std::vector<render::Surface> thumbnails;
    std::vector<std::string> thumbnailLabels;
    Progress progress(err, who, frames, o.terminal, o.progress);
    std::set<std::pair<std::string, std::string>> warned;
    PanelFrames stepper(host, gauges, &scenario);
    RunLog log(scenario);
    json writtenFrames = json::array();
    std::size_t written = 0;

    for (std::size_t i = 0; i < frames; ++i) {
        const double t = scenario.timeOf(i);
        log.add(stepper.step(i), i, t);
        std::vector<DrawProblem> problems;
        drawPanel(frame.get(), panel, gauges, drawOptions, problems);
        for (const DrawProblem& p : problems)
            if (warned.insert({p.gauge, p.what}).second)
                err << who << ": warning: " << p.gauge << ": " << p.what << '\n';

        if (i % o.framesEvery == 0) {
            const std::string file = frameFile(written++);
            if (ErrorOr<void> added = frameFiles.add(frame.get(), staging.file(file));
                added.isError())
                return bad(added.error().message);
            if (ErrorOr<void> added = animation.add(frame.get(), static_cast<std::uint16_t>(delay));
                added.isError())
                return bad(added.error().message);
            writtenFrames.push_back({{"file", file}, {"frame", i}, {"time", t}});
        }
        if (std::find(picks.begin(), picks.end(), i) != picks.end()) {
            thumbnails.push_back(thumbnail(frame.get(), std::min(kThumbnailWidth, frameWidth)));
            thumbnailLabels.push_back(seconds(std::round(t * 10) / 10) + " s  (frame " +
                                      std::to_string(i) + ")");
        }
        progress.update(i + 1, t);
    }
    if (ErrorOr<void> finished = frameFiles.finish(); finished.isError())
        return bad(finished.error().message);

    const std::vector<std::string> faults = faultsOf(gauges, host);
    for (const std::string& f : faults)
        err << who << ": " << f << '\n';
    json report = {{"panel", panel.source}, {"scenario", scenario.source},
                   {"fps", scenario.fps},   {"duration", scenario.duration},
                   {"frames", frames},      {"scale", o.scale},
                   {"night", o.night},      {"written", std::move(writtenFrames)},
                   {"mouse", log.mouse()},  {"commands", log.commands().toJson()},
                   {"faults", faults}};
    if (!gauges.empty()) report["gauges"] = gaugesJson(gauges);
    if (log.commands().notLogged()) report["commandsNotLogged"] = log.commands().notLogged();

    const render::Surface sheet =
        contactSheet(thumbnails, thumbnailLabels,
                     panel.source + "  |  " + scenario.source + "  |  " + std::to_string(frames) +
                         " frames at " + seconds(scenario.fps) + " fps",
                     kSheetColumns);
    const std::vector<std::uint8_t> apng = animation.file();
    ErrorOr<void> saved = render::writePng(sheet.get(), staging.file(kContactSheetFile));
    if (!saved.isError())
        saved = writeStaged(staging.file(kAnimationFile),
                            {reinterpret_cast<const char*>(apng.data()), apng.size()});
    if (!saved.isError()) saved = writeStaged(staging.file(kReportFile), report.dump(2) + '\n');
    if (saved.isError()) return bad(saved.error().message);
    if (ErrorOr<void> committed =
            staging.commit(outFolder.value().string(), earlierFrames(outFolder.value()));
        committed.isError())
        return bad(committed.error().message);

    printSummary(out, {who, o.out, panel, scenario, written, picks.size(), animation.frames(),
                       o.framesEvery, gauges.size(), notBuilt, log});
    return faults.empty() ? kRunOk : kRunFoundErrors;
}

} // namespace

int runPanel(const RunOptions& o, std::ostream& out, std::ostream& err) {
    // The run writes into a staging folder that goes away on any way out;
    // what reaches here (no memory, a file system that fails) writes nothing.
    try {
        return runUnguarded(o, out, err);
    } catch (const std::exception& e) {
        err << "gaugehost " << o.command << ": " << e.what() << '\n';
        return kRunBadInput;
    }
}

} // namespace k729::panel
