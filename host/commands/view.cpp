// `gaugehost view PANEL [SCENARIO]` or `view MODULE`: the live bench, a
// window that shows the panel drawn as `run` draws it and lets the user fly
// it by hand: values edited, clicks on the gauges, a scenario played and
// scrubbed, modules reloaded when they are rebuilt. The state lives in
// k729_view's model; this file reads the options, opens the window and
// turns the user's input into the model's calls.
#include "commands.h"

#if K729_HOST_VIEW
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "k729/mouse.h"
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
#endif

namespace k729::commands {

#if K729_HOST_VIEW

namespace {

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

ErrorOr<std::vector<ScriptLine>> parseScript(const std::string& source) {
    std::vector<ScriptLine> script;
    std::istringstream in(TRY(panel::readTextFile(source)));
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
        auto bad = [&](const std::string& what) {
            return Error{panel::located(source, number, what)};
        };
        ScriptLine s;
        s.line = number;
        if (verb == "wait") {
            ErrorOr<std::uint32_t> n = plan::parseUnsigned(a, kMaxScriptWait);
            if (n.isError())
                return bad("wait N: N frames, at most " + std::to_string(kMaxScriptWait));
            s.kind = ScriptLine::Kind::Wait;
            s.frames = n.value();
        } else if (verb == "seek") {
            ErrorOr<std::uint32_t> n =
                plan::parseUnsigned(a, static_cast<std::uint32_t>(panel::kMaxFrames));
            if (n.isError()) return bad("seek FRAME: a scenario frame");
            s.kind = ScriptLine::Kind::Seek;
            s.frames = n.value();
        } else if (verb == "click") {
            ErrorOr<std::int32_t> x = plan::parseSigned(a), y = plan::parseSigned(b);
            if (x.isError() || y.isError()) return bad("click X Y: panel pixels");
            s.kind = ScriptLine::Kind::Click;
            s.x = x.value();
            s.y = y.value();
        } else if (verb == "shot" || verb == "window-shot") {
            if (a.empty()) return bad(verb + " FILE.png");
            s.kind = verb == "shot" ? ScriptLine::Kind::Shot : ScriptLine::Kind::WindowShot;
            s.path = a;
        } else if (verb == "key") {
            if (a != "escape" && a != "f12") return bad("key escape|f12");
            s.kind = ScriptLine::Kind::Key;
            s.key = a == "escape" ? WindowKey::Escape : WindowKey::Screenshot;
        } else if (verb == "set") {
            ErrorOr<plan::Assignment> set = plan::parseAssignment(a);
            if (set.isError()) return bad(set.error().message);
            s.kind = ScriptLine::Kind::Set;
            s.token = set.value().token;
            s.value = set.value().value;
        } else if (verb == "play") {
            s.kind = ScriptLine::Kind::Play;
        } else if (verb != "quit") {
            return bad("unknown script command \"" + verb + "\"");
        }
        script.push_back(std::move(s));
    }
    return script;
}

bool isModuleFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, sizeof magic);
    return (in.gcount() == 4 && std::memcmp(magic,
                                            "\x7F"
                                            "ELF",
                                            4) == 0) ||
           (in.gcount() >= 2 && magic[0] == 'M' && magic[1] == 'Z');
}

// One module shown alone: a panel of its size with the gauge at its corner.
ErrorOr<panel::Panel> panelOfModule(core::Host& host, const std::string& path) {
    const std::unique_ptr<core::GaugeSession> session = TRY(core::GaugeSession::open(host, path));
    const ErrorOr<render::PictureMap> bitmaps = render::readModuleBitmaps(path);
    if (bitmaps.isError())
        return Error{path + ": cannot read the bitmaps: " + bitmaps.error().message};
    const std::optional<std::string> name = session->gaugeName();
    const std::optional<Extent> size =
        render::rootPictureSize(core::rootElement(session->header()), bitmaps.value());
    if (!name || !size || size->w <= 0 || size->h <= 0)
        return Error{path + ": the gauge has no name or no background to size it by"};
    host.clearKeyEvents();
    panel::Panel p;
    p.source = path;
    p.width = size->w;
    p.height = size->h;
    p.gauges.push_back({path, *name, 0, 0, size->w, size->h, 1});
    return p;
}

// What the controls keep between frames.
struct Controls {
    int scale = 1;
    bool night = false, areas = false;
    std::map<VarToken, std::array<char, 256>> entries; // typed entries being edited
    VarToken typing = 0;
    std::string entryError;
    std::vector<std::string> messages;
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

struct FrameTimes {
    std::vector<double> ms;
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
        char line[200];
        std::snprintf(line, sizeof line,
                      "frame time over %zu frames: mean %.2f ms, median %.2f ms, 95%% %.2f ms, max "
                      "%.2f ms\n",
                      sorted.size(), sum / sorted.size(), at(0.5), at(0.95), sorted.back());
        out << line;
    }
};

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
    CLI::Option* scale = app->add_option("--scale")
                             ->description("Zoom: every panel pixel as KxK pixels, K from 1 to 8 "
                                           "(default 1; also in the window)")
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

    auto read = [=]() -> ErrorOr<ViewOptions> {
        ViewOptions o;
        o.target = target->as<std::string>();
        if (scenario->count()) o.scenario = scenario->as<std::string>();
        o.modules =
            modules->count() ? modules->as<std::string>() : core::platform().executableFolder();
        if (scale->count()) {
            const std::string text = scale->as<std::string>();
            ErrorOr<std::uint32_t> v = plan::parseUnsigned(text, 8);
            if (v.isError() || v.value() == 0)
                return Error{"--scale " + text + ": expected a whole number from 1 to 8"};
            o.scale = static_cast<int>(v.value());
        }
        if (fps->count()) {
            const std::string text = fps->as<std::string>();
            ErrorOr<core::StoredValue> v = plan::parseValue(text);
            if (v.isError() || v.value().kind != core::StoredValue::Kind::Number ||
                !(v.value().number > 0 && v.value().number <= kMaxViewFps))
                return Error{"--fps " + text + ": expected a number above 0 and at most 240"};
            o.fps = v.value().number;
        }
        if (frames->count()) {
            const std::string text = frames->as<std::string>();
            ErrorOr<std::uint32_t> v = plan::parseUnsigned(text);
            if (v.isError() || v.value() == 0)
                return Error{"--frames " + text + ": expected a whole number above 0"};
            o.frames = v.value();
        }
        o.night = night->count() > 0;
        o.areas = areas->count() > 0;
        o.reportFrameTime = report->count() > 0;
        if (script->count()) o.script = script->as<std::string>();
        return o;
    };
    return std::make_unique<CommandOf<ViewOptions>>(app, read, runView);
}

int runView(const ViewOptions& options, std::ostream& out, std::ostream& err) {
    auto fail = [&](const std::string& message) {
        err << "gaugehost view: " << message << '\n';
        return kBadUsage;
    };
    std::vector<ScriptLine> script;
    if (!options.script.empty()) {
        ErrorOr<std::vector<ScriptLine>> s = parseScript(options.script);
        if (s.isError()) return fail(s.error().message);
        script = s.release();
    }

    core::Host host;
    panel::Panel panel;
    std::string modules = options.modules;
    if (isModuleFile(options.target)) {
        ErrorOr<panel::Panel> p = panelOfModule(host, options.target);
        if (p.isError()) return fail(p.error().message);
        panel = p.release();
        modules.clear();
    } else {
        ErrorOr<panel::Panel> p = panel::readPanel(options.target);
        if (p.isError()) return fail(p.error().message);
        panel = p.release();
    }
    std::unique_ptr<panel::Scenario> scenario;
    if (!options.scenario.empty()) {
        ErrorOr<std::string> text = panel::readTextFile(options.scenario);
        if (text.isError()) return fail(text.error().message);
        ErrorOr<panel::Scenario> s = panel::parseScenario(text.value(), options.scenario);
        if (s.isError()) return fail(s.error().message);
        scenario = std::make_unique<panel::Scenario>(s.release());
    }
    std::vector<std::string> warnings;
    ErrorOr<std::vector<panel::PlacedGauge>> opened =
        panel::openGauges(host, panel, modules, warnings);
    if (opened.isError()) return fail(opened.error().message);
    std::vector<panel::PlacedGauge> gauges = opened.release();
    for (const std::string& w : warnings)
        err << "gaugehost view: " << w << '\n';

    Controls c;
    c.scale = options.scale;
    c.night = options.night;
    c.areas = options.areas;
    auto windowSize = [&](int scale) {
        return std::pair{panel.width * scale + kControlsWidth,
                         std::max(panel.height * scale + 260, kMinWindowHeight)};
    };
    const auto [w, h] = windowSize(c.scale);
    ErrorOr<std::unique_ptr<ViewWindow>> openedWindow =
        ViewWindow::open("gaugehost view " + options.target, w, h);
    if (openedWindow.isError()) return fail(openedWindow.error().message);
    // Gone in reverse order: the model, the window, then the gauges (each
    // killed and unloaded), the host last.
    std::unique_ptr<ViewWindow> window = openedWindow.release();
    view::ViewModel model(host, panel, gauges, scenario.get(), modules);

    render::Surface picture;
    int pictureScale = 0;
    const auto period = std::chrono::duration<double>(1.0 / options.fps);
    auto last = std::chrono::steady_clock::now();
    FrameTimes times;
    std::size_t scriptAt = 0;
    std::uint32_t waiting = 0;
    bool releaseNext = false;
    WindowPoint releaseAt;
    int shots = 0;
    bool pressedBefore = false;
    int status = kOk;

    for (std::uint32_t frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(start - last).count();
        last = start;

        // The script's input of this frame, queued as the user's would be.
        std::vector<std::pair<std::string, bool>> shotsToTake; // path, whole window
        if (releaseNext) {
            window->pushButton(releaseAt, false);
            releaseNext = false;
        }
        bool quitScript = false;
        // The script begins once the window is on the screen, as a user would.
        while (window->shown() && waiting == 0 && scriptAt < script.size()) {
            const ScriptLine& s = script[scriptAt++];
            if (s.kind == ScriptLine::Kind::Wait) {
                waiting = s.frames;
                break;
            }
            if (s.kind == ScriptLine::Kind::Click) {
                releaseAt = {s.x * c.scale + c.scale / 2, s.y * c.scale + c.scale / 2};
                window->pushButton(releaseAt, true);
                releaseNext = true;
                break; // the release in the next frame
            }
            // A picture shows the frame as the lines before it left it.
            if (s.kind == ScriptLine::Kind::Shot || s.kind == ScriptLine::Kind::WindowShot) {
                shotsToTake.push_back({s.path, s.kind == ScriptLine::Kind::WindowShot});
                break;
            }
            if (s.kind == ScriptLine::Kind::Key) window->pushKey(s.key);
            if (s.kind == ScriptLine::Kind::Set) model.edit(s.token, s.value);
            if (s.kind == ScriptLine::Kind::Seek) model.seek(s.frames);
            if (s.kind == ScriptLine::Kind::Play) model.play();
            if (s.kind == ScriptLine::Kind::Quit) quitScript = true;
        }
        if (waiting > 0 && window->shown()) --waiting;

        if (frame % 15 == 0)
            for (std::size_t g : model.reloadChanged()) {
                c.messages.push_back(model.loadError(g).empty() ? "reloaded " + gauges[g].place.name
                                                                : model.loadError(g));
                err << "gaugehost view: " << c.messages.back() << '\n';
            }

        const WindowInput in = window->poll();
        if (in.quit) break;
        for (const WindowPoint& p : in.presses)
            model.press(p.x / c.scale, p.y / c.scale);
        if (in.leftHeld && pressedBefore && in.presses.empty())
            model.holdOn(in.mouse.x / c.scale, in.mouse.y / c.scale);
        pressedBefore = in.leftHeld;

        window->newFrame();
        const int panelW = panel.width * c.scale, panelH = panel.height * c.scale;
        // The controls: beside the panel and below it, never over it.
        ImGui::SetNextWindowPos({static_cast<float>(panelW), 0});
        ImGui::SetNextWindowSize(
            {static_cast<float>(kControlsWidth), static_cast<float>(window->height())});
        ImGui::Begin("Bench", nullptr,
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse);
        if (ImGui::CollapsingHeader("Playback", ImGuiTreeNodeFlags_DefaultOpen))
            playbackControls(model);
        if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) {
            ImGui::Checkbox("Night lighting", &c.night);
            ImGui::SameLine();
            ImGui::Checkbox("Click areas", &c.areas);
            int zoom = c.scale;
            if (ImGui::SliderInt("Zoom", &zoom, 1, 8) && zoom != c.scale) {
                c.scale = zoom;
                const auto [nw, nh] = windowSize(zoom);
                window->resize(nw, nh);
            }
        }
        if (ImGui::CollapsingHeader("Variables", ImGuiTreeNodeFlags_DefaultOpen))
            variableControls(model, host, c);
        ImGui::End();
        ImGui::SetNextWindowPos({0, static_cast<float>(panelH)});
        ImGui::SetNextWindowSize(
            {static_cast<float>(panelW), static_cast<float>(window->height() - panelH)});
        ImGui::Begin("Log", nullptr,
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar);
        for (std::size_t g = 0; g < gauges.size(); ++g)
            if (!model.loadError(g).empty())
                ImGui::TextColored({1, 0.4f, 0.4f, 1}, "%s", model.loadError(g).c_str());
        // The last reloads and failures, newest last.
        for (std::size_t m = c.messages.size() > 3 ? c.messages.size() - 3 : 0;
             m < c.messages.size(); ++m)
            ImGui::TextColored({1, 0.8f, 0.3f, 1}, "%s", c.messages[m].c_str());
        logControls(model, host);
        ImGui::End();

        // The pointer: the area's cursor and the gauge's tooltip.
        std::int32_t cursor = kNoCursor;
        if (!in.mouseOverControls) {
            const panel::ClickTarget t =
                panel::route(gauges, in.mouse.x / c.scale, in.mouse.y / c.scale);
            if (t.area) cursor = t.area->cursor;
            if (t.gauge && t.gauge->session && t.gauge->session->tooltip())
                ImGui::SetTooltip("%s", t.gauge->session->tooltip()->c_str());
        }
        window->setCursor(cursor);

        // The input of this frame carried out, then drawn: no frame of delay.
        model.tick(seconds);
        if (!picture || pictureScale != c.scale) {
            picture.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, panelW, panelH));
            pictureScale = c.scale;
        }
        std::vector<panel::DrawProblem> problems;
        panel::drawPanel(picture.get(), panel, gauges, {c.scale, c.night, c.areas}, problems);
        window->showPanel(picture.get());

        for (int i = 0; i < in.screenshots; ++i) {
            std::string path = "view-" + std::to_string(++shots) + ".png";
            shotsToTake.push_back({path, false});
            out << path << '\n';
        }
        std::string windowShot;
        for (const auto& [path, whole] : shotsToTake) {
            if (whole) {
                windowShot = path;
                continue;
            }
            if (ErrorOr<void> written = render::writePng(picture.get(), path); written.isError()) {
                err << "gaugehost view: " << written.error().message << '\n';
                status = kBadUsage;
            }
        }
        if (ErrorOr<void> shown = window->present(windowShot); shown.isError()) {
            err << "gaugehost view: " << shown.error().message << '\n';
            status = kBadUsage;
        }
        times.ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (quitScript) break;
        std::this_thread::sleep_until(start + period);
    }
    if (options.reportFrameTime) times.report(out);
    return status;
}

#else

// The Windows build has no SDL: the command exists to say why it does nothing.
std::unique_ptr<CommandOf<ViewOptions>> viewCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "view", "Not available in this build: the window is only in the native Linux gaugehost");
    app->allow_extras();
    auto read = []() -> ErrorOr<ViewOptions> { return ViewOptions{}; };
    return std::make_unique<CommandOf<ViewOptions>>(app, read, runView);
}

int runView(const ViewOptions&, std::ostream&, std::ostream& err) {
    err << "gaugehost view: the window is only in the native build (it needs SDL2)\n";
    return kBadUsage;
}

#endif

} // namespace k729::commands
