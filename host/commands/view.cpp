// `gaugehost view PANEL [SCENARIO]` or `view MODULE`: the live bench, a
// window that shows the panel drawn as `run` draws it and lets the user fly
// it by hand: values edited, clicks on the gauges, a scenario played and
// scrubbed, modules reloaded when they are rebuilt. The state lives in
// k729_view's model; this file reads the options, opens the window and
// turns the user's input into the model's calls.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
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
#include "k729panel/panel_view.h"
#include "k729panel/scenario.h"
#include "k729plan/values.h"
#include "k729render/render.h"
#include "k729render/session_view.h"
#include "k729view/view_model.h"
#include "view_window.h"

namespace k729::commands {

namespace {

// The zooms the window offers, on the command line and on its slider.
constexpr WholeRange kViewScaleRange{1, 8};
constexpr double kMaxViewFps = 240.0;
constexpr int kControlsWidth = 470;
constexpr int kMinWindowHeight = 720;
constexpr std::uint32_t kMaxScriptWait = 100000;

// The script of the hidden test hook: input given frame by frame as if by
// the user, so that the window can be driven without anyone at it.
struct ScriptLine {
    enum class Kind { Wait, Click, Shot, WindowShot, Key, Set, Seek, Play, Quit } kind = Kind::Quit;
    std::uint32_t frames = 0;
    std::int32_t x = 0, y = 0;
    std::string path;
    WindowKey key = WindowKey::Escape;
    VarToken token = 0;
    core::StoredValue value;
    int line = 0;
};

// One line of the script: its verb and the words after it.
ErrorOr<ScriptLine> parseScriptLine(const std::string& verb, const std::string& a,
                                    const std::string& b) {
    ScriptLine s;
    if (verb == "wait") {
        ErrorOr<std::uint32_t> n = plan::parseUnsigned(a, kMaxScriptWait);
        if (n.isError())
            return Error{"wait N: N frames, at most " + std::to_string(kMaxScriptWait)};
        s.kind = ScriptLine::Kind::Wait;
        s.frames = n.value();
    } else if (verb == "seek") {
        ErrorOr<std::uint32_t> n =
            plan::parseUnsigned(a, static_cast<std::uint32_t>(panel::kMaxFrames));
        if (n.isError()) return Error{"seek FRAME: a scenario frame"};
        s.kind = ScriptLine::Kind::Seek;
        s.frames = n.value();
    } else if (verb == "click") {
        ErrorOr<std::int32_t> x = plan::parseSigned(a), y = plan::parseSigned(b);
        if (x.isError() || y.isError()) return Error{"click X Y: panel pixels"};
        s.kind = ScriptLine::Kind::Click;
        s.x = x.value();
        s.y = y.value();
    } else if (verb == "shot" || verb == "window-shot") {
        if (a.empty()) return Error{verb + " FILE.png"};
        s.kind = verb == "shot" ? ScriptLine::Kind::Shot : ScriptLine::Kind::WindowShot;
        s.path = a;
    } else if (verb == "key") {
        if (a != "escape" && a != "f12") return Error{"key escape|f12"};
        s.kind = ScriptLine::Kind::Key;
        s.key = a == "escape" ? WindowKey::Escape : WindowKey::Screenshot;
    } else if (verb == "set") {
        const plan::Assignment set = TRY(plan::parseAssignment(a));
        s.kind = ScriptLine::Kind::Set;
        s.token = set.token;
        s.value = set.value;
    } else if (verb == "play") {
        s.kind = ScriptLine::Kind::Play;
    } else if (verb != "quit") {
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
        words >> a >> b;
        ErrorOr<ScriptLine> line = parseScriptLine(verb, a, b);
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
    ScriptFrame feed(ViewWindow& window, view::ViewModel& model, int scale) {
        ScriptFrame frame;
        if (releaseNext_) {
            window.pushButton(releaseAt_, false);
            releaseNext_ = false;
        }
        while (window.shown() && waiting_ == 0 && at_ < lines_.size()) {
            const ScriptLine& s = lines_[at_++];
            if (s.kind == ScriptLine::Kind::Wait) {
                waiting_ = s.frames;
                break;
            }
            if (s.kind == ScriptLine::Kind::Click) {
                releaseAt_ = {s.x * scale + scale / 2, s.y * scale + scale / 2};
                window.pushButton(releaseAt_, true);
                releaseNext_ = true;
                break; // the release in the next frame
            }
            // A picture shows the frame as the lines before it left it.
            if (s.kind == ScriptLine::Kind::Shot || s.kind == ScriptLine::Kind::WindowShot) {
                frame.shots.push_back({s.path, s.kind == ScriptLine::Kind::WindowShot});
                break;
            }
            if (s.kind == ScriptLine::Kind::Key) window.pushKey(s.key);
            if (s.kind == ScriptLine::Kind::Set) model.edit(s.token, s.value);
            if (s.kind == ScriptLine::Kind::Seek) model.seek(s.frames);
            if (s.kind == ScriptLine::Kind::Play) model.play();
            if (s.kind == ScriptLine::Kind::Quit) frame.quit = true;
        }
        if (waiting_ > 0 && window.shown()) --waiting_;
        return frame;
    }

private:
    std::vector<ScriptLine> lines_;
    std::size_t at_ = 0;
    std::uint32_t waiting_ = 0;
    bool releaseNext_ = false;
    WindowPoint releaseAt_;
};

// A module file, told by its first bytes, is shown alone; anything else is
// read as a panel file (and refused as one: a FIFO is not waited on).
bool isModuleFile(const std::string& path) {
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

// What the window shows, opened before it: the panel (or one module made a
// panel of its own), its scenario, and its gauges on one host. Gone in
// reverse order: the gauges (each killed and unloaded), the host last.
struct Bench {
    core::Host host;
    panel::Panel panel;
    std::string modules; // empty for a module shown alone
    std::unique_ptr<panel::Scenario> scenario;
    std::vector<panel::PlacedGauge> gauges;
};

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
    }
    // The window starts anew after a gauge failed: from then on, that gauge
    // is a placeholder until its module is built again.
    std::vector<core::ModuleFailure> failed = options.watch.failed;
    for (core::ModuleFailure& f : failed)
        f.frame.reset();
    std::vector<std::string> warnings;
    b.gauges = TRY(panel::openGauges(b.host, b.panel, b.modules, warnings, failed));
    for (const std::string& w : warnings)
        err << "gaugehost view: " << w << '\n';
    return {};
}

// The window for the panel at a zoom: the controls beside the panel, the log below it.
std::pair<int, int> windowSize(const panel::Panel& panel, int scale) {
    return {panel.width * scale + kControlsWidth,
            std::max(panel.height * scale + 260, kMinWindowHeight)};
}

// What the controls keep between frames.
struct Controls {
    panel::PanelDrawOptions draw;
    std::map<VarToken, std::array<char, 256>> entries; // typed entries being edited
    VarToken typing = 0;
    std::string entryError;
    std::vector<std::string> messages;
};

// The open window and what its frames keep from one to the next.
struct LiveView {
    LiveView(Bench& b, ViewWindow& w, view::ViewModel& m, const panel::PanelDrawOptions& draw)
        : bench(b), window(w), model(m) {
        controls.draw = draw;
    }

    Bench& bench;
    ViewWindow& window;
    view::ViewModel& model;
    Controls controls;
    panel::PanelCanvas canvas; // the panel's picture, drawn again where it changed
    bool pressedBefore = false;
    int screenshots = 0; // F12's pictures written
    int status = plan::kExitOk;
};

void playbackControls(view::ViewModel& model) {
    if (!model.hasScenario()) {
        ImGui::TextDisabled("No scenario: the values stay as you set them.");
        return;
    }
    if (ImGui::Button(model.playing() ? "Pause" : "Play"))
        model.playing() ? model.pause() : model.play();
    ImGui::SameLine();
    if (ImGui::Button("Step")) model.stepFrame();
    ImGui::SameLine();
    ImGui::Text("%.2f s  frame %zu / %zu", model.time(), model.frame(), model.frameCount() - 1);
    int frame = static_cast<int>(model.frame());
    const int last = static_cast<int>(model.frameCount() - 1);
    ImGui::SetNextItemWidth(-1);
    if (ImGui::SliderInt("##timeline", &frame, 0, last, "frame %d"))
        model.seek(static_cast<std::size_t>(frame));
}

void viewControls(LiveView& v) {
    Controls& c = v.controls;
    ImGui::Checkbox("Night lighting", &c.draw.night);
    ImGui::SameLine();
    ImGui::Checkbox("Click areas", &c.draw.areas);
    int zoom = c.draw.scale;
    if (ImGui::SliderInt("Zoom", &zoom, static_cast<int>(kViewScaleRange.low),
                         static_cast<int>(kViewScaleRange.high)) &&
        zoom != c.draw.scale) {
        c.draw.scale = zoom;
        const auto [w, h] = windowSize(v.bench.panel, zoom);
        v.window.resize(w, h);
    }
}

void variableControls(view::ViewModel& model, const core::Host& host, Controls& c) {
    if (!ImGui::BeginTable("variables", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit))
        return;
    ImGui::TableSetupColumn("token");
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    for (const view::TokenInfo& info : model.tokens()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::Text("%u", static_cast<unsigned>(info.token));
        ImGui::TableNextColumn();
        ImGui::PushID(static_cast<int>(info.token));
        ImGui::SetNextItemWidth(-1);
        const std::string shown = model.shownValue(info.token);
        const bool number = !shown.starts_with("int:") && !shown.starts_with("text:");
        double v = host.variables().number(info.token);
        // A value that is not finite has no place on a slider: it is typed.
        if (info.range && number && std::isfinite(v)) {
            if (ImGui::SliderScalar("##v", ImGuiDataType_Double, &v, &info.range->low,
                                    &info.range->high, "%.3f"))
                model.edit(info.token, core::StoredValue::ofNumber(v));
        } else {
            std::array<char, 256>& entry = c.entries[info.token];
            if (c.typing != info.token)
                std::snprintf(entry.data(), entry.size(), "%s", shown.c_str());
            if (ImGui::InputText("##v", entry.data(), entry.size(),
                                 ImGuiInputTextFlags_EnterReturnsTrue)) {
                ErrorOr<core::StoredValue> v = plan::parseValue(entry.data());
                if (v.isError())
                    c.entryError = std::to_string(info.token) + ": " + v.error().message;
                else {
                    c.entryError.clear();
                    model.edit(info.token, v.value());
                }
            }
            if (ImGui::IsItemActivated()) c.typing = info.token;
            if (ImGui::IsItemDeactivated() && c.typing == info.token) c.typing = 0;
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
    if (!c.entryError.empty()) ImGui::TextColored({1, 0.4f, 0.4f, 1}, "%s", c.entryError.c_str());
}

void logControls(view::ViewModel& model, const core::Host& host) {
    if (ImGui::BeginTabBar("below")) {
        if (ImGui::BeginTabItem("Key events")) {
            const auto& log = model.keyLog();
            for (auto it = log.rbegin(); it != log.rend(); ++it) {
                const panel::CommandResult& r = it->result;
                if (r.rule)
                    ImGui::Text("%7.2f s  %u  %s: token %u %g -> %g", it->clock,
                                static_cast<unsigned>(it->event.event), r.rule->what,
                                static_cast<unsigned>(r.rule->token), r.before, r.after);
                else
                    ImGui::TextDisabled("%7.2f s  %u  not in the command model", it->clock,
                                        static_cast<unsigned>(it->event.event));
            }
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Named variables")) {
            for (const core::NamedVariable& v : host.namedVariables()) {
                const std::uint32_t bits = v.read();
                float f;
                std::memcpy(&f, &bits, sizeof f);
                ImGui::Text("%-12s %10u  (as float %g)", v.name.c_str(), bits,
                            static_cast<double>(f));
            }
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Elements")) {
            for (std::size_t i = 0; i < model.gauges().size(); ++i) {
                const panel::PlacedGauge& g = model.gauges()[i];
                if (!ImGui::TreeNode(g.place.name.c_str())) continue;
                if (!model.loadError(i).empty())
                    ImGui::TextColored({1, 0.4f, 0.4f, 1}, "%s", model.loadError(i).c_str());
                else if (!g.session)
                    ImGui::TextDisabled("not built");
                for (const view::ElementLine& e : model.elements(i))
                    ImGui::Text("%*s%zu %s bitmap %d%s", e.depth * 2, "", e.index, e.kind.c_str(),
                                e.bitmap, e.hidden ? "  (hidden)" : "");
                ImGui::TreePop();
            }
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
}

// The controls: beside the panel and below it, never over it.
void controlWindows(LiveView& v, int panelW, int panelH) {
    ImGui::SetNextWindowPos({static_cast<float>(panelW), 0});
    ImGui::SetNextWindowSize(
        {static_cast<float>(kControlsWidth), static_cast<float>(v.window.height())});
    ImGui::Begin("Bench", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (ImGui::CollapsingHeader("Playback", ImGuiTreeNodeFlags_DefaultOpen))
        playbackControls(v.model);
    if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) viewControls(v);
    if (ImGui::CollapsingHeader("Variables", ImGuiTreeNodeFlags_DefaultOpen))
        variableControls(v.model, v.bench.host, v.controls);
    ImGui::End();
    ImGui::SetNextWindowPos({0, static_cast<float>(panelH)});
    ImGui::SetNextWindowSize(
        {static_cast<float>(panelW), static_cast<float>(v.window.height() - panelH)});
    ImGui::Begin("Log", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoTitleBar);
    for (std::size_t g = 0; g < v.bench.gauges.size(); ++g)
        if (!v.model.loadError(g).empty())
            ImGui::TextColored({1, 0.4f, 0.4f, 1}, "%s", v.model.loadError(g).c_str());
    // The last reloads and failures, newest last.
    const std::vector<std::string>& messages = v.controls.messages;
    for (std::size_t m = messages.size() > 3 ? messages.size() - 3 : 0; m < messages.size(); ++m)
        ImGui::TextColored({1, 0.8f, 0.3f, 1}, "%s", messages[m].c_str());
    logControls(v.model, v.bench.host);
    ImGui::End();
}

// Modules rebuilt since the last look are reloaded; each outcome is shown
// and told.
void reloadChanged(LiveView& v, std::ostream& err) {
    std::vector<std::string>& messages = v.controls.messages;
    for (std::size_t g : v.model.reloadChanged()) {
        messages.push_back(v.model.loadError(g).empty() ? "reloaded " + v.bench.gauges[g].place.name
                                                        : v.model.loadError(g));
        err << "gaugehost view: " << messages.back() << '\n';
    }
}

// The user's presses and holds on the panel, in panel pixels.
void mouseInput(LiveView& v, const WindowInput& in) {
    const int scale = v.controls.draw.scale;
    for (const WindowPoint& p : in.presses)
        v.model.press(p.x / scale, p.y / scale);
    if (in.leftHeld && v.pressedBefore && in.presses.empty())
        v.model.holdOn(in.mouse.x / scale, in.mouse.y / scale);
    v.pressedBefore = in.leftHeld;
}

// The pointer: the area's cursor and the gauge's tooltip.
void pointer(LiveView& v, const WindowInput& in) {
    std::int32_t cursor = kNoCursor;
    if (!in.mouseOverControls) {
        const int scale = v.controls.draw.scale;
        const panel::ClickTarget t =
            panel::route(v.bench.gauges, in.mouse.x / scale, in.mouse.y / scale);
        if (t.area) cursor = t.area->cursor;
        if (t.gauge && t.gauge->session && t.gauge->session->tooltip())
            ImGui::SetTooltip("%s", t.gauge->session->tooltip()->c_str());
    }
    v.window.setCursor(cursor);
}

// The panel drawn as it stands, at the zoom the controls left, and shown
// (only what changed goes to the window). Returns the milliseconds spent
// drawing it.
double drawPicture(LiveView& v) {
    std::vector<panel::DrawProblem> problems;
    const auto start = std::chrono::steady_clock::now();
    cairo_surface_t* picture =
        v.canvas.draw(v.bench.panel, v.bench.gauges, v.controls.draw, problems);
    const auto drawn = std::chrono::steady_clock::now();
    v.window.showPanel(picture, v.canvas.changed());
    return std::chrono::duration<double, std::milli>(drawn - start).count();
}

// The pictures asked for in this frame, the script's and then F12's (each
// named on standard output), and the frame presented.
void shoot(LiveView& v, std::vector<std::pair<std::string, bool>> shots, int screenshots,
           std::ostream& out, std::ostream& err) {
    for (int i = 0; i < screenshots; ++i) {
        std::string path = "view-" + std::to_string(++v.screenshots) + ".png";
        shots.push_back({path, false});
        out << path << '\n';
    }
    std::string windowShot;
    for (const auto& [path, whole] : shots) {
        if (whole) {
            windowShot = path;
            continue;
        }
        if (ErrorOr<void> written = render::writePng(v.canvas.picture(), path); written.isError()) {
            err << "gaugehost view: " << written.error().message << '\n';
            v.status = plan::kExitBadUsage;
        }
    }
    if (ErrorOr<void> shown = v.window.present(windowShot); shown.isError()) {
        err << "gaugehost view: " << shown.error().message << '\n';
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

// The frames until the user, the script or --frames ends them. Each: the
// script's input, reloads, the user's input, the controls, the model's
// tick, the picture, the shots. Returns the exit status.
int runFrames(LiveView& v, ScriptPlayer& script, const ViewOptions& options, std::ostream& out,
              std::ostream& err) {
    const auto period = std::chrono::duration<double>(1.0 / options.fps);
    auto last = std::chrono::steady_clock::now();
    FrameTimes times;
    for (std::uint32_t frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(start - last).count();
        last = start;
        ScriptFrame scripted = script.feed(v.window, v.model, v.controls.draw.scale);
        if (frame % 15 == 0) reloadChanged(v, err);
        const WindowInput in = v.window.poll();
        if (in.quit) break;
        mouseInput(v, in);
        v.window.newFrame();
        const int panelW = v.bench.panel.width * v.controls.draw.scale;
        const int panelH = v.bench.panel.height * v.controls.draw.scale;
        controlWindows(v, panelW, panelH);
        pointer(v, in);
        // The input of this frame carried out, then drawn: no frame of delay.
        v.model.tick(seconds);
        times.drawMs += drawPicture(v);
        shoot(v, std::move(scripted.shots), in.screenshots, out, err);
        times.ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (scripted.quit) break;
        std::this_thread::sleep_until(start + period);
    }
    if (options.reportFrameTime) times.report(out);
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
    const auto [w, h] = windowSize(bench.panel, options.draw.scale);
    const std::unique_ptr<ViewWindow> window =
        TRY(ViewWindow::open("gaugehost view " + options.target, w, h));
    // Gone in reverse order: the model, the window, then the bench.
    view::ViewModel model(bench.host, bench.panel, bench.gauges, bench.scenario.get(),
                          bench.modules);
    LiveView v(bench, *window, model, options.draw);
    return runFrames(v, script, options, out, err);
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

} // namespace

std::unique_ptr<CommandOf<ViewOptions>> viewCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "view", "Open a window on a panel (or one module) to fly it by hand: edit values, "
                "click, play a scenario; modules reload when rebuilt");
    app->footer("Keys: F12 writes the panel to view-N.png in the current folder; Esc or "
                "closing the window leaves.\nExit status: 0, 2 for a bad argument or file, or "
                "when there is no display to open the window on.");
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
                          std::to_string(kViewScaleRange.high) + " (default 1; also in the window)")
            ->type_name("K");
    CLI::Option* fps = app->add_option("--fps")
                           ->description("Frames drawn per second, above 0 and at most 240 "
                                         "(default 30)")
                           ->type_name("N");
    CLI::Option* night = app->add_flag("--night")->description("Start with night lighting");
    CLI::Option* areas = app->add_flag("--areas")->description("Start with the click areas shown");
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
        o.draw.scale = static_cast<int>(TRY(wholeOption(*scale, kViewScaleRange, 1)));
        o.fps = TRY(fpsOption(*fps, o.fps));
        o.frames = TRY(wholeOption(*frames, WholeRange{1}, 0));
        o.draw.night = night->count() > 0;
        o.draw.areas = areas->count() > 0;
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
