// `gaugehost view PANEL [SCENARIO]` or `view MODULE`: the live bench, a
// window that shows the panel drawn as `run` draws it and lets the user fly
// it by hand: values edited, clicks on the gauges, a scenario played and
// scrubbed, modules reloaded when they are rebuilt. The state lives in
// k729_view's model; this file reads the options, opens the window and
// turns the user's input into the model's calls.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <thread>

#include "commands.h"
#include "k729/mouse.h"
#include "k729base/quoted.h"
#include "k729binary/module_format.h"
#include "k729core/files.h"
#include "k729core/platform.h"
#include "k729panel/panel_file.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"
#include "k729panel/scenario.h"
#include "k729plan/values.h"
#include "k729render/render.h"
#include "k729render/session_view.h"
#include "k729view/view_model.h"
#include "view_controls.h"
#include "view_window.h"

namespace k729::commands {

namespace {

constexpr double kMaxViewFps = 240.0;
constexpr std::uint32_t kMaxScriptWait = 100000;
// Reloads are looked for every this many frames.
constexpr std::uint32_t kReloadEvery = 15;

// The script of the hidden test hook: input given frame by frame as if by
// the user, so that the window can be driven without anyone at it.
struct ScriptLine {
    enum class Kind {
        Wait,
        Click,
        Shot,
        WindowShot,
        Key,
        Type,
        Focus,
        Print,
        Zoom,
        Resize,
        Close,
        Answer,
        Save,
        Overwrite,
        Set,
        Seek,
        Play,
        Quit
    } kind = Kind::Quit;
    std::uint32_t frames = 0;
    std::int32_t x = 0, y = 0;
    std::string path;   // or the text typed, or the answer, or the file copied
    std::string target; // the file written over in place
    WindowKey key = WindowKey::Escape;
    VarToken token = 0;
    core::StoredValue value;
    int line = 0;
};

constexpr std::pair<const char*, WindowKey> kScriptKeys[] = {
    {"escape", WindowKey::Escape},   {"f12", WindowKey::Screenshot},
    {"space", WindowKey::PlayPause}, {"left", WindowKey::StepBack},
    {"right", WindowKey::StepOn},    {"plus", WindowKey::ZoomIn},
    {"minus", WindowKey::ZoomOut},   {"f1", WindowKey::Help},
    {"ctrl-q", WindowKey::Leave},    {"backspace", WindowKey::Backspace},
    {"enter", WindowKey::Enter},     {"end", WindowKey::End},
};

ErrorOr<void> scriptKey(ScriptLine& s, const std::string& name) {
    for (const auto& [word, key] : kScriptKeys)
        if (name == word) {
            s.kind = ScriptLine::Kind::Key;
            s.key = key;
            return {};
        }
    return Error{"key NAME: escape, f12, space, left, right, plus, minus, f1, ctrl-q, "
                 "backspace, enter or end"};
}

ErrorOr<void> scriptZoom(ScriptLine& s, const std::string& a) {
    s.kind = ScriptLine::Kind::Zoom;
    if (a == "fit") return {};
    ErrorOr<std::uint32_t> n = plan::parseUnsigned(a, kMaxZoom);
    if (n.isError() || n.value() == 0) return Error{"zoom N|fit: N from 1 to 8"};
    s.frames = n.value();
    return {};
}

// The verbs that take numbers: wait, seek, click, resize, focus, print.
ErrorOr<bool> scriptNumbers(ScriptLine& s, const std::string& verb, const std::string& a,
                            const std::string& b) {
    if (verb == "wait" || verb == "seek") {
        const std::uint32_t most =
            verb == "wait" ? kMaxScriptWait : static_cast<std::uint32_t>(panel::kMaxFrames);
        ErrorOr<std::uint32_t> n = plan::parseUnsigned(a, most);
        if (n.isError()) return Error{verb + " N: a count up to " + std::to_string(most)};
        s.kind = verb == "wait" ? ScriptLine::Kind::Wait : ScriptLine::Kind::Seek;
        s.frames = n.value();
    } else if (verb == "click" || verb == "resize") {
        ErrorOr<std::int32_t> x = plan::parseSigned(a), y = plan::parseSigned(b);
        if (x.isError() || y.isError()) return Error{verb + " X Y: two whole numbers"};
        s.kind = verb == "click" ? ScriptLine::Kind::Click : ScriptLine::Kind::Resize;
        s.x = x.value();
        s.y = y.value();
    } else if (verb == "focus" || verb == "print") {
        s.token = TRY(plan::parseToken(a));
        TRY(plan::checkVariableToken(s.token));
        s.kind = verb == "focus" ? ScriptLine::Kind::Focus : ScriptLine::Kind::Print;
    } else {
        return false;
    }
    return true;
}

// One line of the script: its verb, the words after it and the rest of the line.
ErrorOr<ScriptLine> parseScriptLine(const std::string& verb, const std::string& a,
                                    const std::string& b, const std::string& rest) {
    ScriptLine s;
    const bool numbers = TRY(scriptNumbers(s, verb, a, b));
    if (numbers) return s;
    if (verb == "shot" || verb == "window-shot") {
        if (a.empty()) return Error{verb + " FILE.png"};
        s.kind = verb == "shot" ? ScriptLine::Kind::Shot : ScriptLine::Kind::WindowShot;
        s.path = a;
    } else if (verb == "key") {
        TRY(scriptKey(s, a));
    } else if (verb == "type" || verb == "answer") {
        s.kind = verb == "type" ? ScriptLine::Kind::Type : ScriptLine::Kind::Answer;
        s.path = verb == "type" ? rest : a;
    } else if (verb == "zoom") {
        TRY(scriptZoom(s, a));
    } else if (verb == "overwrite") {
        if (a.empty() || b.empty()) return Error{"overwrite FROM TO: two files"};
        s.kind = ScriptLine::Kind::Overwrite;
        s.path = a;
        s.target = b;
    } else if (verb == "set") {
        const plan::Assignment set = TRY(plan::parseAssignment(a));
        s.kind = ScriptLine::Kind::Set;
        s.token = set.token;
        s.value = set.value;
    } else if (verb == "close" || verb == "save" || verb == "play" || verb == "quit") {
        s.kind = verb == "close"  ? ScriptLine::Kind::Close
                 : verb == "save" ? ScriptLine::Kind::Save
                 : verb == "play" ? ScriptLine::Kind::Play
                                  : ScriptLine::Kind::Quit;
    } else {
        return Error{"unknown script command \"" + verb + "\""};
    }
    return s;
}

ErrorOr<std::vector<ScriptLine>> parseScript(const std::string& source) {
    const std::string text = TRY(panel::readTextFile(source));
    std::vector<ScriptLine> script;
    std::istringstream in(text);
    std::string row;
    int number = 0;
    while (std::getline(in, row)) {
        ++number;
        if (!row.empty() && row.back() == '\r') row.pop_back();
        std::istringstream words(row);
        std::string verb, a, b;
        words >> verb;
        if (verb.empty() || verb[0] == '#') continue;
        const std::size_t restAt = row.find(verb) + verb.size() + 1;
        const std::string rest = restAt < row.size() ? row.substr(restAt) : std::string();
        words >> a >> b;
        ErrorOr<ScriptLine> line = parseScriptLine(verb, a, b, rest);
        if (line.isError()) return Error{panel::located(source, number, line.error().message)};
        line.value().line = number;
        script.push_back(line.release());
    }
    return script;
}

// What the script gives one frame besides the input it queues.
struct ScriptFrame {
    std::vector<std::pair<std::string, bool>> shots; // path, whole window
    bool quit = false;
};

// The script played frame by frame. It begins once the window is on the
// screen, as a user would, and a click's release comes a frame after it.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptLine> lines) : lines_(std::move(lines)) {}

    // This frame's lines, their input queued as the user's would be.
    ScriptFrame feed(LiveView& v) {
        ScriptFrame frame;
        if (releaseNext_) {
            v.window.pushButton(releaseAt_, false);
            releaseNext_ = false;
        }
        while (v.window.shown() && waiting_ == 0 && at_ < lines_.size()) {
            const ScriptLine& s = lines_[at_++];
            if (s.kind == ScriptLine::Kind::Wait) {
                waiting_ = s.frames;
                break;
            }
            if (s.kind == ScriptLine::Kind::Click) {
                releaseAt_ = windowPoint(v.window.panelPlace(), s.x, s.y);
                v.window.pushButton(releaseAt_, true);
                releaseNext_ = true;
                break; // the release in the next frame
            }
            // A picture shows the frame as the lines before it left it.
            if (s.kind == ScriptLine::Kind::Shot || s.kind == ScriptLine::Kind::WindowShot) {
                frame.shots.push_back({s.path, s.kind == ScriptLine::Kind::WindowShot});
                break;
            }
            act(v, s, frame);
        }
        if (waiting_ > 0 && v.window.shown()) --waiting_;
        return frame;
    }

private:
    // Where the panel's pixel shows in the window, its middle.
    static WindowPoint windowPoint(const PanelPlace& place, int x, int y) {
        return {static_cast<int>(std::floor(place.left + (x + 0.5) * place.scale)),
                static_cast<int>(std::floor(place.top + (y + 0.5) * place.scale))};
    }

    void act(LiveView& v, const ScriptLine& s, ScriptFrame& frame) {
        using K = ScriptLine::Kind;
        switch (s.kind) {
        case K::Key:
            v.window.pushKey(s.key);
            break;
        case K::Type:
            v.window.pushText(s.path);
            break;
        case K::Focus:
            v.controls.focus = s.token;
            break;
        case K::Print:
            v.out << s.token << '=' << v.model.shownValue(s.token) << '\n';
            break;
        case K::Zoom:
            v.controls.zoom = static_cast<int>(s.frames);
            break;
        case K::Resize:
            v.window.resize(s.x, s.y);
            break;
        case K::Close:
            v.window.pushClose();
            break;
        case K::Answer:
            v.controls.answer = s.path;
            break;
        case K::Save:
            saveEdits(v);
            break;
        case K::Overwrite:
            overwrite(v, s.path, s.target);
            break;
        case K::Set:
            v.model.edit(s.token, s.value);
            break;
        case K::Seek:
            v.model.seek(s.frames);
            break;
        case K::Play:
            v.model.play();
            break;
        case K::Quit:
            frame.quit = true;
            break;
        default:
            break;
        }
    }

    // What a build or `cp` does to a module while the window is open: the
    // file written over in place, the same file.
    static void overwrite(LiveView& v, const std::string& from, const std::string& to) {
        const ErrorOr<std::string> bytes = core::readInputFile(from, core::kMaxModuleFileBytes);
        std::ofstream file(to, std::ios::binary | std::ios::trunc);
        if (bytes.isError() || !(file << bytes.value()) || !file.flush()) {
            tell(v, "the script cannot write " + quotedName(from) + " over " + quotedName(to));
            v.status = plan::kExitBadUsage;
        }
    }

    std::vector<ScriptLine> lines_;
    std::size_t at_ = 0;
    std::uint32_t waiting_ = 0;
    bool releaseNext_ = false;
    WindowPoint releaseAt_;
};

// A module file, told by its first bytes, is shown alone, and so is a
// file named as a module (and refused as one when it is not: a text file
// named .gau is no panel). Anything else is read as a panel file.
bool isModuleFile(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".gau") return true;
    const ErrorOr<std::string> head = core::readInputFileStart(path, 4);
    if (head.isError()) return false;
    const std::string& bytes = head.value();
    const std::span<const std::uint8_t> read(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    return binary::moduleFormatOf(read) != binary::ModuleFormat::Neither;
}

// One module shown alone: a panel of its size with the gauge at its corner.
ErrorOr<panel::Panel> panelOfModule(core::Host& host, const std::string& path) {
    const std::unique_ptr<core::GaugeSession> session = TRY(core::GaugeSession::open(host, path));
    const ErrorOr<render::PictureMap> bitmaps = render::readModuleBitmaps(path);
    if (bitmaps.isError()) return Error{"cannot read the bitmaps: " + bitmaps.error().message};
    const std::optional<std::string> name = session->gaugeName();
    const std::optional<Extent> size =
        render::rootPictureSize(core::rootElement(session->header()), bitmaps.value());
    if (!name || !size || size->w <= 0 || size->h <= 0)
        return Error{quotedName(path) + ": the gauge has no name or no background to size it by"};
    host.clearKeyEvents();
    panel::Panel p;
    p.source = path;
    p.width = size->w;
    p.height = size->h;
    p.gauges.push_back({path, *name, 0, 0, size->w, size->h, 1});
    return p;
}

ErrorOr<void> openBench(Bench& b, const ViewOptions& options, std::ostream& err) {
    // Checked as run checks it, whether or not a panel needs it.
    if (ErrorOr<void> modules = core::checkInputFolder(options.modules); modules.isError())
        return Error{"--modules " + modules.error().message};
    b.modules = options.modules;
    if (isModuleFile(options.target)) {
        b.panel = TRY(panelOfModule(b.host, options.target));
        b.modules.clear();
    } else {
        b.panel = TRY(panel::readPanel(options.target));
    }
    if (!options.scenario.empty()) {
        const std::string text = TRY(panel::readTextFile(options.scenario));
        b.scenario =
            std::make_unique<panel::Scenario>(TRY(panel::parseScenario(text, options.scenario)));
        TRY(panel::checkActionsInside(*b.scenario, b.panel));
    }
    // The window starts anew after a gauge failed: from then on, that gauge
    // is a placeholder until its module is built again.
    std::vector<core::ModuleFailure> failed = options.watch.failed;
    for (core::ModuleFailure& f : failed)
        f.frame.reset();
    std::vector<std::string> warnings;
    // A module that does not load is a placeholder with its error, as after a reload.
    b.gauges = TRY(panel::openGauges(b.host, b.panel, b.modules, warnings, failed,
                                     panel::OnLoadError::Placeholder));
    for (const std::string& w : warnings)
        err << "gaugehost view: " << w << '\n';
    return {};
}

// Modules rebuilt since the last look are reloaded; each outcome is shown
// and told.
void reloadChanged(LiveView& v) {
    for (std::size_t g : v.model.reloadChanged())
        tell(v, v.model.loadError(g).empty() ? "reloaded " + v.bench.gauges[g].place.name
                                             : v.model.loadError(g));
}

// A window pixel in panel pixels, where the picture showed it.
std::pair<std::int32_t, std::int32_t> panelPixel(const PanelPlace& place, WindowPoint p) {
    return {static_cast<std::int32_t>(std::floor((p.x - place.left) / place.scale)),
            static_cast<std::int32_t>(std::floor((p.y - place.top) / place.scale))};
}

// The user's presses and holds on the panel, in panel pixels.
void mouseInput(LiveView& v, const WindowInput& in) {
    const PanelPlace& place = v.window.panelPlace();
    for (const WindowPoint& p : in.presses) {
        const auto [x, y] = panelPixel(place, p);
        v.model.press(x, y);
    }
    if (in.leftHeld && v.pressedBefore && in.presses.empty()) {
        const auto [x, y] = panelPixel(place, in.mouse);
        v.model.holdOn(x, y);
    }
    v.pressedBefore = in.leftHeld;
}

// The keys of this frame; the count of F12's pictures asked for. The keys
// that type do nothing while a value is being typed: they are its text.
int keyInput(LiveView& v, const WindowInput& in, const Layout& layout) {
    Controls& c = v.controls;
    const bool typing = ImGui::GetIO().WantTextInput;
    int screenshots = 0;
    for (WindowKey key : in.keys) {
        if (key == WindowKey::Screenshot) ++screenshots;
        if (key == WindowKey::Help) c.help = !c.help;
        if (key == WindowKey::Leave) askToLeave(v);
        // Esc while typing is the value box's: it puts the value back.
        if (key == WindowKey::Escape && !typing) c.help = false;
        if (typing) continue;
        if (key == WindowKey::PlayPause) v.model.playing() ? v.model.pause() : v.model.play();
        if (key == WindowKey::StepBack && v.model.frame() > 0) v.model.seek(v.model.frame() - 1);
        if (key == WindowKey::StepOn) v.model.stepFrame();
        if (key == WindowKey::ZoomIn) c.zoom = zoomStep(c.zoom, layout.shownScale, 1);
        if (key == WindowKey::ZoomOut) c.zoom = zoomStep(c.zoom, layout.shownScale, -1);
    }
    return screenshots;
}

// The pointer over the panel: the area's cursor and the gauge's tooltip.
void pointer(LiveView& v, const WindowInput& in) {
    if (!in.mouseOnPanel) return;
    std::int32_t cursor = kNoCursor;
    const auto [x, y] = panelPixel(v.window.panelPlace(), in.mouse);
    const panel::ClickTarget t = panel::route(v.bench.gauges, x, y);
    if (t.area) cursor = t.area->cursor;
    if (t.gauge && t.gauge->session && t.gauge->session->tooltip())
        ImGui::SetTooltip("%s", t.gauge->session->tooltip()->c_str());
    v.window.setCursor(cursor);
}

// The panel drawn as it stands, at the zoom the layout gives it, and shown
// (only what changed goes to the window). Returns the milliseconds spent
// drawing it.
double drawPicture(LiveView& v, const Layout& layout) {
    const int scale = layout.pictureScale;
    v.controls.draw.scale = scale;
    std::vector<panel::DrawProblem> problems;
    const auto start = std::chrono::steady_clock::now();
    cairo_surface_t* picture =
        v.canvas.draw(v.bench.panel, v.bench.gauges, v.controls.draw, problems);
    const auto drawn = std::chrono::steady_clock::now();
    v.window.showPanel(picture, v.canvas.changed(), layout.shownScale < scale);
    return std::chrono::duration<double, std::milli>(drawn - start).count();
}

// The pictures asked for in this frame, the script's and then F12's (each
// under the next free name, said on standard output), and the frame presented.
void shoot(LiveView& v, std::vector<std::pair<std::string, bool>> shots, int screenshots) {
    for (int i = 0; i < screenshots; ++i) {
        std::string path = view::freeFileName({}, "view", ".png");
        // Taken now, so that two in one frame do not pick one name.
        if (ErrorOr<void> written = render::writePng(v.canvas.picture(), path); written.isError()) {
            tell(v, written.error().message);
            v.status = plan::kExitBadUsage;
            continue;
        }
        v.out << path << '\n';
    }
    std::string windowShot;
    for (const auto& [path, whole] : shots) {
        if (whole) {
            windowShot = path;
            continue;
        }
        if (ErrorOr<void> written = render::writePng(v.canvas.picture(), path); written.isError()) {
            tell(v, written.error().message);
            v.status = plan::kExitBadUsage;
        }
    }
    if (ErrorOr<void> shown = v.window.present(windowShot); shown.isError()) {
        tell(v, shown.error().message);
        v.status = plan::kExitBadUsage;
    }
}

struct FrameTimes {
    std::vector<double> ms;
    double drawMs = 0; // drawing the panel's picture, all frames
    void report(std::ostream& out) const {
        if (ms.empty()) return;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double m : sorted)
            sum += m;
        auto at = [&](double q) {
            return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
        };
        const double mean = sum / sorted.size(), draw = drawMs / sorted.size();
        char line[300];
        std::snprintf(line, sizeof line,
                      "frame time over %zu frames: mean %.2f ms, median %.2f ms, 95%% %.2f ms, max "
                      "%.2f ms\npanel drawing: mean %.2f ms a frame, %.0f%% of the frame time\n",
                      sorted.size(), mean, at(0.5), at(0.95), sorted.back(), draw,
                      mean > 0 ? 100 * draw / mean : 0.0);
        out << line;
    }
};

// The layout of the window as it is now.
Layout currentLayout(const LiveView& v) {
    return layoutOf(v.window.width(), v.window.height(), v.bench.panel, v.controls.zoom);
}

// The input of a frame; false when the window is to close now.
bool input(LiveView& v, int& screenshots) {
    const WindowInput in = v.window.poll();
    if (in.gone) {
        tell(v, "the window was closed by another program");
        return false;
    }
    if (in.quit) return false;
    if (in.closeAsked) askToLeave(v);
    screenshots = keyInput(v, in, currentLayout(v));
    if (v.controls.leaving == Leaving::Yes) return false;
    mouseInput(v, in);
    v.window.newFrame(in.mouseOnPanel);
    controlWindows(v, currentLayout(v));
    pointer(v, in);
    return true;
}

// The frames until the user, the script or --frames ends them. Each: the
// script's input, reloads, the user's input and the controls, the model's
// tick, the picture, the shots. Returns the exit status.
int runFrames(LiveView& v, ScriptPlayer& script, const ViewOptions& options) {
    const auto period = std::chrono::duration<double>(1.0 / options.fps);
    auto last = std::chrono::steady_clock::now();
    FrameTimes times;
    for (std::uint32_t frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(start - last).count();
        last = start;
        ScriptFrame scripted = script.feed(v);
        if (frame % kReloadEvery == 0) reloadChanged(v);
        int screenshots = 0;
        if (!input(v, screenshots)) break;
        // The input of this frame carried out, then drawn: no frame of delay.
        v.model.tick(seconds);
        const Layout layout = currentLayout(v);
        times.drawMs += drawPicture(v, layout);
        panelWindow(v, layout);
        shoot(v, std::move(scripted.shots), screenshots);
        times.ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (scripted.quit || v.controls.leaving == Leaving::Yes) break;
        std::this_thread::sleep_until(start + period);
    }
    if (options.reportFrameTime) times.report(v.out);
    return v.status;
}

// Everything opened, the window last, then the frames run. An error: the
// window never showed a frame.
ErrorOr<int> openAndRun(const ViewOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<ScriptLine> lines;
    if (!options.script.empty()) lines = TRY(parseScript(options.script));
    ScriptPlayer script(std::move(lines));
    Bench bench;
    TRY(openBench(bench, options, err));
    const auto [w, h] = windowSizeFor(bench.panel, options.zoom);
    const auto [minW, minH] = minimumWindowSize();
    const std::unique_ptr<ViewWindow> window =
        TRY(ViewWindow::open("gaugehost view " + options.target, w, h, minW, minH));
    // Gone in reverse order: the model, the window, then the bench.
    view::ViewModel model(bench.host, bench.panel, bench.gauges, bench.scenario.get(),
                          bench.modules);
    LiveView v(bench, *window, model, options.draw, options.zoom, out, err);
    if (options.play) model.play();
    return runFrames(v, script, options);
}

// --fps once the command line is parsed: frames drawn a second, above 0
// and at most kMaxViewFps; `fallback` when not given.
ErrorOr<double> fpsOption(const CLI::Option& option, double fallback) {
    if (option.count() == 0) return fallback;
    const std::string text = option.as<std::string>();
    ErrorOr<core::StoredValue> v = plan::parseValue(text);
    if (v.isError() || v.value().kind != core::StoredValue::Kind::Number ||
        !(v.value().number > 0 && v.value().number <= kMaxViewFps))
        return Error{"--fps " + text + ": expected a number above 0 and at most 240"};
    return v.value().number;
}

// --scale once the command line is parsed: 1 to kMaxZoom, or "fit".
ErrorOr<int> zoomOption(const CLI::Option& option) {
    if (option.count() && option.as<std::string>() == "fit") return kFitZoom;
    return static_cast<int>(TRY(wholeOption(option, WholeRange{1, kMaxZoom}, 1)));
}

// What --help says of the keys and the files: the help pane's own list.
std::string viewFooter() {
    std::string text = "Keys:\n";
    for (const auto& [key, what] : kViewKeys)
        text += "  " + std::string(key) + std::string(14 - std::strlen(key), ' ') + what + "\n";
    text += "Buttons write view-edits-N.csv (a scenario with the edits and clicks made by hand, "
            "for gaugehost run), view-set-N.txt (the values held by hand as --set words) and "
            "view-keys-N.csv (the key log) into the current folder, never over a file.\n"
            "Exit status: 0, 2 for a bad argument or file, or when there is no display to open "
            "the window on.";
    return text;
}

} // namespace

std::unique_ptr<CommandOf<ViewOptions>> viewCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "view", "Open a window on a panel (or one module) to fly it by hand: edit values, "
                "click, play a scenario; modules reload when rebuilt");
    app->footer(viewFooter());
    CLI::Option* target =
        app->add_option("PANEL", "Panel file, or one module file (.gau) shown alone")->required();
    CLI::Option* scenario =
        app->add_option("SCENARIO", "Scenario file (CSV) to play, pause, step and scrub");
    CLI::Option* modules =
        app->add_option("--modules", "Folder the panel's module files are found in (default: the "
                                     "folder of gaugehost)")
            ->type_name("DIR");
    CLI::Option* scale =
        app->add_option("--scale")
            ->description("Zoom: every panel pixel as KxK pixels, K from 1 to " +
                          std::to_string(kMaxZoom) +
                          ", or fit: the panel fitted to its area (default 1; also in the window)")
            ->type_name("K|fit");
    CLI::Option* fps = app->add_option("--fps")
                           ->description("Frames drawn per second, above 0 and at most 240 "
                                         "(default 30)")
                           ->type_name("N");
    CLI::Option* night = app->add_flag("--night")->description("Start with night lighting");
    CLI::Option* areas = app->add_flag("--areas")->description("Start with the click areas shown");
    CLI::Option* play = app->add_flag("--play")->description("Start playing the scenario");
    CLI::Option* frames =
        app->add_option("--frames", "Leave after N frames (default: when the window closes)")
            ->type_name("N");
    CLI::Option* report = app->add_flag("--report-frame-time")
                              ->description("On leaving, print the time each frame took to draw "
                                            "(without the wait for the next)");
    // Drives the window without anyone at it (the tests): input frame by frame.
    CLI::Option* script = app->add_option("--script")->type_name("FILE")->group("");
    CLI::Option* callLimit = addCallLimitOption(*app);

    auto read = [=]() -> ErrorOr<ViewOptions> {
        ViewOptions o;
        o.target = target->as<std::string>();
        if (scenario->count()) o.scenario = scenario->as<std::string>();
        o.modules =
            modules->count() ? modules->as<std::string>() : core::platform().executableFolder();
        o.zoom = TRY(zoomOption(*scale));
        o.fps = TRY(fpsOption(*fps, o.fps));
        o.frames = TRY(wholeOption(*frames, WholeRange{1}, 0));
        o.draw.night = night->count() > 0;
        o.draw.areas = areas->count() > 0;
        o.play = play->count() > 0;
        o.reportFrameTime = report->count() > 0;
        if (script->count()) o.script = script->as<std::string>();
        o.watch = TRY(readCallLimit(*callLimit, true));
        return o;
    };
    return std::make_unique<CommandOf<ViewOptions>>(app, read, runView);
}

int runView(const ViewOptions& options, std::ostream& out, std::ostream& err) {
    ErrorOr<int> status = openAndRun(options, out, err);
    if (status.isError()) {
        err << "gaugehost view: " << status.error().message << '\n';
        return plan::kExitBadUsage;
    }
    return status.value();
}

} // namespace k729::commands
