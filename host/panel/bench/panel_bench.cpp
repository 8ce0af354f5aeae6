// How long one frame of the full K729 panel takes: drawing alone, the gauges'
// frames with the drawing, each gauge's frame split into what its module
// spends and what the host spends around it, the PNG a run writes for a
// frame, and the whole demo against the drawing alone. The panel is the
// built-in one; its modules are found beside this program, and the ones not
// built yet are drawn as placeholders.
//
// After the usual table comes a summary: per gauge the full frame through
// the host, the module's own calls made directly in the same order with the
// same values, and the difference, the host's share; then the demo's wall
// time as a multiple of drawing its frames alone. With
// --benchmark_repetitions=N the best repetition counts.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "k729/aircraft.h"
#include "k729/element.h"
#include "k729/service.h"
#include "k729core/host.h"
#include "k729core/module_watch.h"
#include "k729core/platform.h"
#include "k729core/sound.h"
#include "k729panel/apng.h"
#include "k729panel/embedded.h"
#include "k729panel/panel_frame.h"
#include "k729panel/panel_view.h"
#include "k729panel/scenario.h"
#include "k729render/png.h"

extern char** environ;

namespace {

using namespace k729;

struct Bench {
    core::Host host;
    panel::Panel layout;
    std::vector<panel::PlacedGauge> gauges;
    std::size_t built = 0;

    Bench() {
        core::prepareSound(core::SoundMode::Present); // before the first module loads
        // Without its panel the bench has nothing to measure.
        if (ErrorOr<void> opened = open(); opened.isError()) {
            std::cerr << "panel_bench: " << opened.error().message << '\n';
            std::exit(2);
        }
        // Lit lamps and labels: every element has something to draw.
        for (VarToken token : {kBattery, kGenerator2, kStarter2, kStallWarning, kOverspeedWarning})
            host.variables().set(token, core::StoredValue::ofNumber(1.0));
        // Turned dials: heading, course, selected heading, deviation, bearings,
        // pitch and bank off their rest.
        for (auto [token, value] : {std::pair{kHeading, 225.0},
                                    {kCourse, 40.0},
                                    {kSelectedHeading, 300.0},
                                    {kCourseDeviation, 60.0},
                                    {kGreenBearing, 120.0},
                                    {kBlueBearing, 250.0},
                                    {kPitch, 10.0},
                                    {kBank, 30.0}})
            host.variables().set(token, core::StoredValue::ofNumber(value));
        // The display's flight director and two modes up: its bars and annunciations show.
        for (VarToken token : {kFlightDirector, kAltitudeHold, kThrustMode})
            host.variables().set(token, core::StoredValue::ofNumber(1.0));
        for (panel::PlacedGauge& g : gauges)
            if (g.session) {
                g.session->frame();
                ++built;
            }
    }

    ErrorOr<void> open() {
        layout = TRY(panel::parsePanel(panel::kEmbeddedPanel, panel::kEmbeddedPanelName));
        TRY(panel::readPicture(layout, panel::embeddedPanelFiles()));
        std::vector<std::string> warnings;
        gauges =
            TRY(panel::openGauges(host, layout, core::platform().executableFolder(), warnings));
        return {};
    }
};

// One host per process: every benchmark shares it.
Bench& bench() {
    static Bench b;
    return b;
}

render::Surface frameFor(const Bench& b, int scale) {
    return render::Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.layout.width * scale,
                                                      b.layout.height * scale));
}

void drawOnly(benchmark::State& state) {
    Bench& b = bench();
    const int scale = static_cast<int>(state.range(0));
    render::Surface frame = frameFor(b, scale);
    std::vector<panel::DrawProblem> problems;
    for (auto _ : state) {
        panel::drawPanel(frame.get(), b.layout, b.gauges, {scale, false, false}, problems);
        benchmark::ClobberMemory();
    }
    state.counters["gauges built"] = static_cast<double>(b.built);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The frames of the demo flight drawn one after the other as the live
// window draws them, through a canvas that keeps its picture: the gauges'
// values change from each frame to the next as when the flight plays, and
// the gauges that changed are drawn again. Stepping the panel (scenario,
// clicks, every gauge's frame) is not timed, drawing is. The flight starts
// again after its last frame. `everything`: the canvas draws everything anew
// every frame, background and every gauge, as if all had changed.
void drawDemo(benchmark::State& state, bool everything) {
    Bench& b = bench();
    const int scale = static_cast<int>(state.range(0));
    ErrorOr<panel::Scenario> scenario =
        panel::parseScenario(panel::kEmbeddedDemoScenario, panel::kEmbeddedDemoScenarioName);
    if (scenario.isError()) {
        state.SkipWithError(scenario.error().message.c_str());
        return;
    }
    const std::size_t count = scenario.value().frameCount();
    panel::PanelCanvas canvas;
    std::vector<panel::DrawProblem> problems;
    auto frames = std::make_unique<panel::PanelFrames>(b.host, b.gauges, &scenario.value());
    std::size_t next = 0;
    double changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (next == count) {
            frames = std::make_unique<panel::PanelFrames>(b.host, b.gauges, &scenario.value());
            next = 0;
        }
        frames->step(next++);
        problems.clear();
        if (everything) canvas.invalidate();
        state.ResumeTiming();
        canvas.draw(b.layout, b.gauges, {scale, false, false}, problems);
        benchmark::ClobberMemory();
        for (const Box& box : canvas.changed())
            changed += static_cast<double>(box.w) * box.h;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The share of the picture drawn again, on average.
    state.counters["drawn"] = changed / (static_cast<double>(state.iterations()) * b.layout.width *
                                         scale * b.layout.height * scale);
}

// The same frame again and again through the canvas: nothing changed,
// nothing is drawn (what a paused window costs).
void drawStill(benchmark::State& state) {
    Bench& b = bench();
    const int scale = static_cast<int>(state.range(0));
    panel::PanelCanvas canvas;
    std::vector<panel::DrawProblem> problems;
    for (auto _ : state) {
        canvas.draw(b.layout, b.gauges, {scale, false, false}, problems);
        benchmark::ClobberMemory();
    }
}

// One gauge drawn alone at its place, at scale 1, with its last frame.
void gaugeDraw(benchmark::State& state, const panel::PlacedGauge* g) {
    Bench& b = bench();
    render::Surface frame = frameFor(b, 1);
    render::DrawOptions draw;
    draw.size = {g->place.width, g->place.height};
    for (auto _ : state) {
        render::drawGauge(frame.get(), g->session->elements(), g->bitmaps, g->place.x, g->place.y,
                          draw);
        benchmark::ClobberMemory();
    }
}

// A run's frame without a scenario: the panel-frame step (commands, every
// gauge's frame), then the drawing.
void frameAndDraw(benchmark::State& state) {
    Bench& b = bench();
    render::Surface frame = frameFor(b, 1);
    std::vector<panel::DrawProblem> problems;
    panel::PanelFrames frames(b.host, b.gauges);
    for (auto _ : state) {
        frames.step(0);
        panel::drawPanel(frame.get(), b.layout, b.gauges, {1, false, false}, problems);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A drawn frame, encoded by the run's encoder or, for comparison, by cairo's
// own writer.
void encodeFramePng(benchmark::State& state) {
    Bench& b = bench();
    render::Surface frame = frameFor(b, 1);
    std::vector<panel::DrawProblem> problems;
    panel::drawPanel(frame.get(), b.layout, b.gauges, {1, false, false}, problems);
    const bool byCairo = state.range(0) != 0;
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> png;
        if (byCairo)
            cairo_surface_write_to_png_stream(frame.get(), append, &png);
        else if (ErrorOr<std::vector<std::uint8_t>> encoded = render::encodePng(frame.get());
                 !encoded.isError())
            png = encoded.release();
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["PNG bytes"] = static_cast<double>(bytes);
}

// One gauge's frame through the host: services, variable refresh, callbacks
// and the host's records of them.
void gaugeFrame(benchmark::State& state, core::GaugeSession* session) {
    for (auto _ : state) {
        session->frame();
        benchmark::ClobberMemory();
    }
}

// The same frame's module calls alone: the service handler's pre-update and
// pre-draw, then each element's callbacks in the chain order of the last
// frame, with the values the host last put into the records. (The module's
// own host calls, such as its refresh list's lookups, count as the module's.)
void callCallbacks(Element& element) {
    auto call = [&](ElementCallback callback) {
        if (callback) benchmark::DoNotOptimize(callback(&element));
    };
    switch (element.kind) {
    case ElementKind::StaticImage:
        break;
    case ElementKind::Needle:
        call(as<Needle>(element).callback);
        break;
    case ElementKind::StringElement:
        call(as<StringElement>(element).callback);
        break;
    case ElementKind::Slider:
        call(as<Slider>(element).callbackX);
        call(as<Slider>(element).callbackY);
        break;
    case ElementKind::Icon:
        call(as<Icon>(element).callback);
        break;
    case ElementKind::MovingImage:
        call(as<MovingImage>(element).callbackX);
        call(as<MovingImage>(element).callbackY);
        break;
    case ElementKind::Sprite:
        call(as<Sprite>(element).callbackX);
        call(as<Sprite>(element).callbackY);
        call(as<Sprite>(element).callbackRot);
        break;
    }
}

void gaugeModuleCalls(benchmark::State& state, core::GaugeSession* session) {
    GaugeHeader* header = &session->header();
    std::vector<Element*> chain;
    for (const core::ElementState& e : session->elements())
        chain.push_back(e.element);
    for (auto _ : state) {
        if (header->serviceHandler) {
            header->serviceHandler(header, PreUpdate, 0);
            header->serviceHandler(header, PreDraw, 0);
        }
        for (Element* element : chain)
            callCallbacks(*element);
        benchmark::ClobberMemory();
    }
}

// The built-in demo run by gaugehost beside this program, into a folder
// that goes afterwards: wall time, every frame encoded and written.
void demoRun(benchmark::State& state) {
    const std::string program = core::platform().executableFolder() + "/gaugehost";
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("k729-bench-demo-" + std::to_string(getpid()));
    for (auto _ : state) {
        std::vector<std::string> args = {program, "demo", "--out", out.string()};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        int status = 0;
        const int spawned =
            posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError(("gaugehost demo failed: " + program).c_str());
            break;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
}

// Collects each benchmark's best time per iteration (seconds) for the
// summary, real and processor time.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using Times = std::map<std::string, double>;
    Times real, cpu;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double n = static_cast<double>(run.iterations);
            keep(real, run.run_name.str(), run.real_accumulated_time / n);
            keep(cpu, run.run_name.str(), run.cpu_accumulated_time / n);
        }
    }

    static const double* find(const Times& times, const std::string& name) {
        auto at = times.find(name);
        return at == times.end() ? nullptr : &at->second;
    }

private:
    static void keep(Times& times, const std::string& name, double seconds) {
        auto [at, fresh] = times.emplace(name, seconds);
        if (!fresh) at->second = std::min(at->second, seconds);
    }
};

void printSummary(const Bench& b, const SummaryReporter& r) {
    // Processor time: one thread each, and it holds when other programs load the machine.
    std::printf("\nPer gauge, one frame (processor us): full = through the host, module = its "
                "own calls, host = full - module\n");
    std::printf("%-22s %10s %10s %10s\n", "gauge", "full", "module", "host");
    double full = 0, module = 0;
    bool any = false;
    for (const panel::PlacedGauge& g : b.gauges) {
        if (!g.session) continue;
        const double* f = r.find(r.cpu, "gauge/" + g.place.name + "/frame");
        const double* m = r.find(r.cpu, "gauge/" + g.place.name + "/module");
        if (!f || !m) continue;
        std::printf("%-22s %10.3f %10.3f %10.3f\n", g.place.name.c_str(), *f * 1e6, *m * 1e6,
                    (*f - *m) * 1e6);
        full += *f, module += *m, any = true;
    }
    if (any)
        std::printf("%-22s %10.3f %10.3f %10.3f\n", "all built gauges", full * 1e6, module * 1e6,
                    (full - module) * 1e6);

    // Wall time: the demo encodes on every processor.
    const double* demo = r.find(r.real, "demo/run/iterations:1/real_time");
    const double* draw = r.find(r.real, "panel/draw/1");
    if (demo && draw) {
        ErrorOr<panel::Scenario> scenario =
            panel::parseScenario(panel::kEmbeddedDemoScenario, panel::kEmbeddedDemoScenarioName);
        if (scenario.isError()) return;
        const double frames = static_cast<double>(scenario.value().frameCount());
        std::printf("\ndemo: %.0f frames in %.2f s; drawing them alone (panel/draw/1) %.3f s; "
                    "ratio %.1f\n",
                    frames, *demo, *draw * frames, *demo / (*draw * frames));
    }
}

int runBenchmarks() {
    Bench& b = bench();

    benchmark::RegisterBenchmark("panel/draw", drawOnly)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("panel/frame+draw", frameAndDraw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("panel/encode PNG", encodeFramePng)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("panel/encode PNG by cairo", encodeFramePng)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    for (panel::PlacedGauge& g : b.gauges) {
        if (!g.session) continue;
        benchmark::RegisterBenchmark(("gauge/" + g.place.name + "/frame").c_str(), gaugeFrame,
                                     g.session.get())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("gauge/" + g.place.name + "/module").c_str(),
                                     gaugeModuleCalls, g.session.get())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("gauge/" + g.place.name + "/draw").c_str(), gaugeDraw, &g)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("panel/draw-still", drawStill)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond);
    // Last but the demo's run: the flight leaves the gauges where it ends.
    benchmark::RegisterBenchmark("panel/draw-demo", drawDemo, false)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("panel/draw-demo-all", drawDemo, true)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("demo/run", demoRun)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(b, reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace

// --watched: everything measured runs in a watched child, as gaugehost runs
// module code, so that the gauges' frames pay for the watcher's marks.
int main(int argc, char** argv) {
    const auto watchedFlag = std::find_if(argv + 1, argv + argc, [](const char* arg) {
        return std::string_view(arg) == "--watched";
    });
    const bool watched = watchedFlag != argv + argc;
    if (watched) {
        std::rotate(watchedFlag, watchedFlag + 1, argv + argc);
        --argc;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!watched) return runBenchmarks();
    const ErrorOr<int> status = core::runWatched({}, [](const auto&) { return runBenchmarks(); });
    if (!status.isError()) return status.value();
    std::cerr << "panel_bench: " << status.error().message << '\n';
    return 2;
}
