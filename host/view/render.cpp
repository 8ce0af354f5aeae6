/*
 * Adds the `render` subcommand, which draws one gauge into a PNG file. The constructor registers
 * the options on the parent app. After parsing, run() reads them into a Request, checks the scale,
 * and passes the Request to the file-local render(). render() checks the target, opens one session
 * on a fresh host, runs the probe steps, draws the session's items over the module's bitmaps,
 * writes the file, and only then reports problems. Any failure before the write returns
 * kRenderBadUsage with nothing written. Problems found while drawing or closing still let the file
 * be written and give kRenderProblems.
 */
#include "render.h"

#include <cairo.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "k729binary/bytes.h"
#include "k729host/files.h"
#include "k729host/text_encoding.h"
#include "k729render/areas.h"
#include "k729render/picture.h"
#include "k729render/render.h"
#include "k729render/session_view.h"
#include "probe/report.h"
#include "probe/steps.h"
#include "probe/values.h"

namespace k729::host::view {

// Handles to the options the constructor registers; run() reads them back only after the parent
// app has parsed the command line.
struct RenderCommand::Options {
    CLI::App* app = nullptr;
    CLI::Option* module = nullptr;
    CLI::Option* out = nullptr;
    CLI::Option* scale = nullptr;
    CLI::Option* night = nullptr;
    CLI::Option* areas = nullptr;
    // Built against this subcommand's app, so the step options appear on `render` and are read
    // back by read() in run().
    std::unique_ptr<probe::StepOptions> steps;
};

namespace {

// What one run needs, read from the command line.
struct Request {
    std::string module, out;
    int scale = 1;
    bool night = false, areas = false;
    // The probe steps to run, with the sound and text-buffer settings the session is opened with.
    probe::SessionPlan plan;
};

// Returns kRenderBadUsage for any failure up to and including the PNG write, and nothing is
// written then; after a good write it returns kRenderProblems if anything went into `problems`,
// else kRenderOk.
int render(const Request& request, std::ostream& out, std::ostream& err) {
    auto usage = [&](const std::string& message) {
        err << "gaugehost render: " << message << '\n';
        return kRenderBadUsage;
    };
    // A target that cannot be written is found before any work is done.
    if (ErrorOr<std::string> target = checkOutputFile(request.out); target.isError())
        return usage(target.error().message);
    prepareSound(request.plan.sound);
    Host host;
    ErrorOr<std::unique_ptr<GaugeSession>> opened =
        GaugeSession::open(host, request.module, {.textBufferBytes = request.plan.textBufferBytes});
    if (opened.isError()) return usage(opened.error().message);
    std::unique_ptr<GaugeSession> session = opened.release();
    // The steps run as probe runs them, with its implicit frame added, so the session's elements
    // are drawn in the state those steps leave.
    probe::runSteps(host, *session, probe::withImplicitFrame(request.plan.steps));

    std::string why;
    std::optional<render::PictureMap> bitmaps = render::readModuleBitmaps(request.module, &why);
    if (!bitmaps) return usage(why);
    const std::vector<render::DrawItem> items = render::drawItems(*session);
    const Extent size = render::gaugeSize(items, *bitmaps);
    // Each side is taken as at least one pixel, then scaled in 64 bits so that a wide gauge times
    // a large scale cannot overflow int; a 300x0 gauge at scale 4 gives 1200x4.
    const std::int64_t width = std::int64_t{std::max(size.w, 1)} * request.scale;
    const std::int64_t height = std::int64_t{std::max(size.h, 1)} * request.scale;
    // Checked before any drawing, so an oversized picture is refused as a usage error with its
    // would-be size in the message.
    if (width > render::kMaxPictureSide || height > render::kMaxPictureSide)
        return usage("the picture would be " + std::to_string(width) + "x" +
                     std::to_string(height) + " pixels; at most " +
                     std::to_string(render::kMaxPictureSide) + " a side");

    render::DrawOptions options;
    options.scale = request.scale;
    options.night = request.night;
    options.size = size;
    render::Rendering picture = render::renderGauge(items, *bitmaps, options);
    // A surface that could not be created or drawn on reports a non-success status; that counts as
    // a usage error and nothing is written.
    if (cairo_surface_status(picture.surface.get()) != CAIRO_STATUS_SUCCESS)
        return usage(std::string("cannot draw: ") +
                     cairo_status_to_string(cairo_surface_status(picture.surface.get())));
    // Drawing problems such as a missing bitmap or font do not stop the write; they only make the
    // exit status kRenderProblems.
    std::vector<std::string> problems = picture.report.problems;
    // The outlines go onto the same surface at offset 0,0 with the picture's scale, so they line
    // up with the gauge's pixels.
    if (request.areas &&
        !render::drawAreas(picture.surface.get(), session->areas(), 0, 0, request.scale))
        return usage("cannot draw the mouse areas");
    // Cairo's pending drawing must reach the surface's pixels before the PNG encoder reads them.
    cairo_surface_flush(picture.surface.get());

    // Encoded whole before the file is touched; the file is replaced in one step.
    if (std::string why; !render::writePng(picture.surface.get(), request.out, &why))
        return usage(why);

    if (request.areas) {
        const std::optional<std::string>& tooltip = session->tooltip();
        // The tooltip is converted from CP1252 to UTF-8 for the output stream; an absent tooltip
        // prints as "none".
        out << "tooltip: " << (tooltip ? cp1252ToUtf8(*tooltip) : std::string("none")) << '\n';
        for (const MouseArea& a : session->areas())
            out << "area " << a.listIndex << ": box (" << a.box.x << ", " << a.box.y << ", "
                << a.box.w << ", " << a.box.h << "), cursor " << a.cursor << ", flags "
                << binary::hex(a.flags, binary::HexDigits::Upper) << '\n';
        // Flushed before any problem line goes to the error stream, so when both streams share a
        // terminal the listing comes first.
        out.flush();
    }
    for (std::string& e : probe::collectErrors(*session, host))
        problems.push_back(std::move(e));
    // The host's problems so far were already reported through collectErrors; any problem after
    // this count comes from destroying the session below.
    const std::size_t reported = host.problems().size();
    // Destroying the session kills the gauge, and the host may record new problems while it does.
    session.reset();
    for (std::size_t i = reported; i < host.problems().size(); ++i)
        problems.push_back("at the closing kill: " + host.problems()[i].describe());
    for (const std::string& p : problems)
        err << "gaugehost render: " << p << '\n';
    return problems.empty() ? kRenderOk : kRenderProblems;
}

} // namespace

// Only registers the options; nothing is checked until run().
RenderCommand::RenderCommand(CLI::App& parent) : options_(std::make_unique<Options>()) {
    Options& o = *options_;
    o.app = parent.add_subcommand(
        "render", "Draw one gauge after the steps (as probe runs them) into a PNG file");
    o.module =
        o.app->add_option("MODULE")->description("Path of the module file (.gau)")->required();
    o.out = o.app->add_option("--out")
                ->description("The PNG file to write (replaced in one step; nothing is written "
                              "on an error)")
                ->type_name("FILE")
                ->required();
    // The scale is taken as text so that run() can check its range itself and name both bounds in
    // the message.
    o.scale = o.app->add_option("--scale")
                  ->description("Whole-pixel zoom, 1 to " + std::to_string(render::kMaxScale) +
                                " (default 1)")
                  ->type_name("K");
    o.night = o.app->add_flag("--night")->description(
        "Night lighting: elements whose callbacks did not mark them bright are dimmed");
    o.areas = o.app->add_flag("--areas")->description(
        "Outline each click area in magenta with its cursor code in its top-left corner, and "
        "print the tooltip and the areas on standard output");
    o.steps = std::make_unique<probe::StepOptions>(*o.app);
    o.app->footer(
        std::string(probe::StepOptions::kImplicitFrameNote) +
        " The picture has the size of the gauge's background bitmap (its root element's) times "
        "the scale; what lies outside it is cut off. Pure black in a bitmap is transparent.\n"
        "Exit status: 0; 1 if the picture was written but something could not be drawn as asked "
        "(a missing bitmap, a font) or the module misbehaved, each problem on a line of the "
        "error output; 2 for a bad argument or module, or a file that cannot be written, and "
        "then nothing is written.");
}

RenderCommand::~RenderCommand() = default;

// True when the command line named the `render` subcommand.
bool RenderCommand::selected() const {
    return options_->app->parsed();
}

// Reads the parsed options into a Request and refuses a bad scale or bad steps with
// kRenderBadUsage before any module is opened.
int RenderCommand::run(std::ostream& out, std::ostream& err) const {
    const Options& o = *options_;
    Request request;
    request.module = o.module->as<std::string>();
    request.out = o.out->as<std::string>();
    request.night = o.night->count() > 0;
    request.areas = o.areas->count() > 0;
    auto usage = [&](const std::string& message) {
        err << "gaugehost render: " << message << '\n';
        return kRenderBadUsage;
    };
    // Without --scale the Request's default of 1 stands. Zero passes the upper-bound parse, so it
    // is refused separately: "--scale 0" fails, and so does a value above kMaxScale.
    if (o.scale->count() > 0) {
        const std::string text = o.scale->as<std::string>();
        ErrorOr<std::uint32_t> scale = probe::parseUnsigned(text, render::kMaxScale);
        if (scale.isError() || scale.value() == 0)
            return usage("--scale " + text + ": expected a whole number from 1 to " +
                         std::to_string(render::kMaxScale));
        request.scale = static_cast<int>(scale.value());
    }
    ErrorOr<probe::SessionPlan> plan = o.steps->read();
    if (plan.isError()) return usage(plan.error().message);
    request.plan = plan.release();
    return render(request, out, err);
}

} // namespace k729::host::view
