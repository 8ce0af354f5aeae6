// The options `run` and `demo` share, registered and read in one place.
#include <unistd.h>

#include <cstdio>

#include "commands.h"
#include "k729core/platform.h"
#include "k729panel/runner.h"
#include "k729render/render.h"

namespace k729::commands {

// Registers the picture options on a subcommand and returns a reader for them. Call the reader
// only after the command line is parsed, and only while app, which owns the option pointers the
// reader captures, still lives. The reader fills PanelPictureOptions, and panelRunOptions then
// wraps those with the command's name, its watch's failed flag and whether standard error is a
// terminal.
std::function<ErrorOr<panel::PanelPictureOptions>()>
addPanelPictureOptions(CLI::App& app, const char* defaultOut) {
    // A null defaultOut makes --out required; otherwise the help text names its default.
    const bool outRequired = defaultOut == nullptr;
    CLI::Option* out =
        app.add_option("--out")
            ->description(std::string("Folder for the frames, contact sheet, animation and "
                                      "run.json") +
                          (outRequired ? "" : " (default " + std::string(defaultOut) + ")"))
            ->type_name("DIR");
    if (outRequired) out->required();
    CLI::Option* modules =
        app.add_option("--modules", "Folder the panel's module files are found in (default: the "
                                    "folder of gaugehost)")
            ->type_name("DIR");
    CLI::Option* scale = app.add_option("--scale")
                             ->description("Draw every panel pixel as KxK pixels, K from 1 to " +
                                           std::to_string(render::kMaxScale) + " (default 1)")
                             ->type_name("K");
    CLI::Option* night =
        app.add_flag("--night")->description("Night lighting: only lit elements stay bright");
    CLI::Option* framesEvery =
        app.add_option("--frames-every", "Write every Nth frame as a PNG and into the animation "
                                         "(default 1: all)")
            ->type_name("N");
    CLI::Option* areas = app.add_flag("--areas")->description(
        "Outline the click areas of the gauges in magenta, each with its cursor code");

    // A bad --scale or --frames-every makes TRY return an error from the reader instead of
    // options; an option left unset gives 1.
    return [=]() -> ErrorOr<panel::PanelPictureOptions> {
        panel::PanelPictureOptions o;
        // A --out given on the command line wins over defaultOut.
        if (out->count())
            o.out = out->as<std::string>();
        else if (defaultOut)
            o.out = defaultOut;
        // Without --modules, module files are looked for in the folder of the executable.
        o.modules =
            modules->count() ? modules->as<std::string>() : core::platform().executableFolder();
        o.draw.scale = static_cast<int>(TRY(wholeOption(*scale, render::kScaleRange, 1)));
        o.framesEvery = TRY(wholeOption(*framesEvery, panel::kFramesEveryRange, 1));
        o.draw.night = night->count() > 0;
        o.draw.areas = areas->count() > 0;
        return o;
    };
}

panel::RunOptions panelRunOptions(const std::string& command,
                                  const panel::PanelPictureOptions& picture,
                                  const CommandWatch& watch) {
    panel::RunOptions o;
    o.command = command;
    o.picture = picture;
    o.failed = watch.failed;
    // This is checked on each call against standard error's descriptor, so a redirected standard
    // error gives false.
    o.terminal = isatty(fileno(stderr)) != 0;
    return o;
}

} // namespace k729::commands
