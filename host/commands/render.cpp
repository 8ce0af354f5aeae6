// `gaugehost render MODULE [steps...] --out FILE.png [--scale K] [--night]
// [--areas] [--background #RRGGBB]`: one gauge as the host would show it
// after the steps, at the size of its background bitmap, written as a PNG
// file. Drawing needs cairo, which only the native build has.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "commands.h"
#include "k729binary/bytes.h"
#include "k729core/files.h"
#include "k729core/text_encoding.h"
#include "k729panel/panel_file.h"
#include "k729plan/planned_session.h"
#include "k729render/areas.h"
#include "k729render/picture.h"
#include "k729render/png.h"
#include "k729render/render.h"
#include "k729render/session_view.h"

namespace k729::commands {

// Declares render's arguments; CLI11 checks presence and the flags, while the read lambda checks
// what it cannot: the colour's form, the scale's range, the steps and the call limit.
std::unique_ptr<CommandOf<RenderOptions>> renderCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "render", "Draw one gauge after the steps (as probe runs them) into a PNG file");
    CLI::Option* module =
        app->add_option("MODULE")->description("Path of the module file (.gau)")->required();
    CLI::Option* out = app->add_option("--out")
                           ->description("The PNG file to write (replaced in one step; nothing "
                                         "is written on an error)")
                           ->type_name("FILE")
                           ->required();
    CLI::Option* scale = app->add_option("--scale")
                             ->description("Whole-pixel zoom, 1 to " +
                                           std::to_string(render::kMaxScale) + " (default 1)")
                             ->type_name("K");
    CLI::Option* night = app->add_flag("--night")->description(
        "Night lighting: elements whose callbacks did not mark them bright are dimmed");
    CLI::Option* areas = app->add_flag("--areas")->description(
        "Outline each click area in magenta with its cursor code in its top-left corner, and "
        "print the tooltip and the areas on standard output");
    CLI::Option* background =
        app->add_option("--background")
            ->description("The colour under the gauge, where its pictures are transparent (pure "
                          "black) or absent; without it those pixels are transparent")
            ->type_name("#RRGGBB");
    auto steps = std::make_shared<plan::StepOptions>(*app);
    CLI::Option* callLimit = addCallLimitOption(*app);
    app->footer(
        std::string(plan::StepOptions::kImplicitFrameNote) +
        " The picture has the size of the gauge's background bitmap (its root element's) times "
        "the scale; what lies outside it is cut off. Pure black in a bitmap is transparent.\n"
        "Exit status: 0; 1 if the picture was written but something could not be drawn as asked "
        "(a missing bitmap, a font) or the module misbehaved, each problem on a line of the "
        "error output; 2 for a bad argument or module, or a file that cannot be written, and "
        "then nothing is written.");
    // The lambda copies the option pointers and the shared StepOptions, so it can run after
    // renderCommand returns; its checks run in order, so with several bad values the background's
    // error is the one returned.
    auto read = [=]() -> ErrorOr<RenderOptions> {
        RenderOptions o;
        o.module = module->as<std::string>();
        o.out = out->as<std::string>();
        // A flag counts as set when it appears at least once.
        o.night = night->count() > 0;
        o.areas = areas->count() > 0;
        if (background->count() > 0) {
            const std::string text = background->as<std::string>();
            o.background = panel::parseColour(text);
            // parseColour gives no value for text it rejects, such as 123456 without its # or
            // #12345g with a digit that is not hex.
            if (!o.background) return Error{"--background " + text + ": expected a colour #RRGGBB"};
        }
        // An absent --scale gives 1; a value outside kScaleRange is refused, and the result is
        // narrowed to int.
        o.scale = static_cast<int>(TRY(wholeOption(*scale, render::kScaleRange, 1)));
        o.plan = TRY(steps->read());
        o.watch = TRY(readCallLimit(*callLimit, false));
        return o;
    };
    return std::make_unique<CommandOf<RenderOptions>>(app, read, runRender);
}

namespace {

// The gauge drawn at the options' scale and lighting, its areas over it if asked.
ErrorOr<render::Rendering> drawPicture(const RenderOptions& options,
                                       const core::GaugeSession& session,
                                       const render::PictureMap& bitmaps) {
    const Extent size = render::gaugeSize(session.elements(), bitmaps);
    // Widening to 64 bits before the multiply keeps side times scale from overflowing int, and an
    // empty gauge still gets one pixel a side; a 40x40 background at scale 3 gives 120 by 120.
    const std::int64_t width = std::int64_t{std::max(size.w, 1)} * options.scale;
    const std::int64_t height = std::int64_t{std::max(size.h, 1)} * options.scale;
    // Refused before any surface is allocated, so an oversized request ends with exit 2 and
    // nothing written.
    if (width > render::kMaxPictureSide || height > render::kMaxPictureSide)
        return Error{"the picture would be " + std::to_string(width) + "x" +
                     std::to_string(height) + " pixels; at most " +
                     std::to_string(render::kMaxPictureSide) + " a side"};

    render::DrawOptions draw;
    draw.scale = options.scale;
    draw.night = options.night;
    draw.size = size;
    if (const std::optional<Rgb>& c = options.background)
        draw.background = {c->r / 255.0, c->g / 255.0, c->b / 255.0, 1.0};
    render::Rendering picture = render::renderGauge(session.elements(), bitmaps, draw);
    // A surface in an error state comes back as an error, which runRender turns into exit 2 with
    // no file written.
    if (cairo_surface_status(picture.surface.get()) != CAIRO_STATUS_SUCCESS)
        return Error{std::string("cannot draw: ") +
                     cairo_status_to_string(cairo_surface_status(picture.surface.get()))};
    // Areas are drawn over the finished gauge at origin (0, 0) and the same scale, so their
    // outlines line up with the scaled picture.
    if (options.areas &&
        !render::drawAreas(picture.surface.get(), session.areas(), 0, 0, options.scale))
        return Error{"cannot draw the mouse areas"};
    // Flushing makes cairo finish pending drawing into the pixel data that encodePng reads
    // afterwards.
    cairo_surface_flush(picture.surface.get());
    return picture;
}

// The tooltip is converted from CP-1252 to UTF-8 for printing, or shown as none; each area is
// named by its listIndex rather than its place among the areas, and its flags print as upper-case
// hex.
void listAreas(std::ostream& out, const core::GaugeSession& session) {
    const std::optional<std::string>& tooltip = session.tooltip();
    out << "tooltip: " << (tooltip ? core::cp1252ToUtf8(*tooltip) : std::string("none")) << '\n';
    for (const core::MouseArea& a : session.areas())
        out << "area " << a.listIndex << ": box (" << a.box.x << ", " << a.box.y << ", " << a.box.w
            << ", " << a.box.h << "), cursor " << a.cursor << ", flags "
            << binary::hex(a.flags, binary::HexDigits::Upper) << '\n';
}

} // namespace

int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    // Every refusal goes through here: one prefixed line on the error stream and exit 2.
    auto usage = [&](const std::string& message) {
        err << "gaugehost render: " << message << '\n';
        return plan::kExitBadUsage;
    };
    // A target that cannot be written is found before any work is done.
    if (ErrorOr<std::string> target = core::checkOutputFile(options.out); target.isError())
        return usage(target.error().message);
    ErrorOr<std::unique_ptr<plan::PlannedSession>> opened =
        plan::PlannedSession::open(options.module, options.plan);
    if (opened.isError()) return usage(opened.error().message);
    plan::PlannedSession& run = *opened.value();
    const core::GaugeSession& session = run.session();

    // The pictures come from the module file itself, read after the session has run its steps.
    const ErrorOr<render::PictureMap> read = render::readModuleBitmaps(options.module);
    if (read.isError()) return usage(read.error().message);
    const render::PictureMap& bitmaps = read.value();
    ErrorOr<render::Rendering> drawn = drawPicture(options, session, bitmaps);
    if (drawn.isError()) return usage(drawn.error().message);
    render::Rendering& picture = drawn.value();
    // A copy, so the module's errors and the closing kill's problems can be appended after the
    // drawing's own.
    std::vector<std::string> problems = picture.report.problems;

    // Encoded whole, and the listing out, before the file is touched; the
    // file is replaced in one step.
    const ErrorOr<std::vector<std::uint8_t>> png = render::encodePng(picture.surface.get());
    // An encoding failure counts as a file that cannot be written: exit 2, nothing replaced.
    if (png.isError()) return usage("cannot write " + options.out + ": " + png.error().message);
    // The listing goes out before the closing kill and before the file is written, so a failed
    // write to standard output can still stop the replacement.
    if (options.areas) listAreas(out, session);
    // The module's own errors follow the drawing problems, and the closing kill's come after them.
    for (std::string& e : run.errors())
        problems.push_back(std::move(e));
    // The closing kill before the file takes its place: a module that fails
    // in it ends the command with nothing written.
    for (const std::string& p : run.close())
        problems.push_back("at the closing kill: " + p);
    // A listing lost on a full or closed standard output is caught here, and the old picture stays
    // as it was.
    if (ErrorOr<void> printed = core::flushPrinted(out); printed.isError())
        return usage(printed.error().message);
    // The encoded bytes are handed over as a char view of the PNG buffer.
    if (ErrorOr<void> written = core::writeOutputFile(
            options.out, {reinterpret_cast<const char*>(png.value().data()), png.value().size()});
        written.isError())
        return usage(written.error().message);

    // Problems are printed only once the picture is written; any of them makes the exit 1 instead
    // of 0.
    for (const std::string& p : problems)
        err << "gaugehost render: " << p << '\n';
    return problems.empty() ? plan::kExitOk : plan::kExitFoundProblems;
}

} // namespace k729::commands
