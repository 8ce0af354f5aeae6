// gaugehost: the bench host for gauge modules. One subcommand per job (one
// file each in this folder); each registers its options with the command
// line and runs once it is chosen.
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "k729core/files.h"
#include "k729core/text_encoding.h"
#include "k729plan/exit_status.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace {

// The arguments as UTF-8 on every platform: Windows hands a program its
// arguments in the ANSI code page unless it asks for the wide ones.
std::vector<std::string> arguments(int argc, char** argv) {
#if defined(_WIN32)
    (void)argc;
    (void)argv;
    std::vector<std::string> out;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i)
        out.push_back(k729::core::wideToUtf8(wide[i]));
    LocalFree(wide);
    return out;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

// CLI11's messages may span lines; a usage error is reported on one.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Messages quote what files hold; a NUL or a control character would reach
// the terminal as it is. They are shown escaped (\x00, \x1B); line ends, tabs
// and the progress bar's carriage return pass.
class EscapingBuffer final : public std::streambuf {
public:
    explicit EscapingBuffer(std::streambuf* to) : to_(to) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const unsigned char byte = static_cast<unsigned char>(traits_type::to_char_type(c));
        if (byte >= 0x20 || byte == '\n' || byte == '\r' || byte == '\t')
            return to_->sputc(static_cast<char>(byte));
        char escaped[8];
        const int n = std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        return to_->sputn(escaped, n) == n ? c : traits_type::eof();
    }
    int sync() override { return to_->pubsync(); }

private:
    std::streambuf* to_;
};

// CLI11 says only "A subcommand is required" of a word that names no command.
std::string unknownCommand(CLI::App& app, const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-') return {};
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        if (sub->get_name() == args[1]) return {};
        names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    return "no command \"" + args[1].substr(0, 60) + (args[1].size() > 60 ? "..." : "") +
           "\" (the commands: " + names + ")";
}

// A report that did not reach standard output (a full disk, a closed pipe)
// must not pass for one that did, whatever the command made of it. A command
// that failed has said why (those that write files check their report
// before the files take their place, and say so).
int withOutputWritten(int status, std::ostream& err) {
    if (!k729::core::flushPrinted(std::cout).isError() || status == k729::plan::kExitBadUsage)
        return status;
    err << "gaugehost: cannot write to standard output\n";
    return k729::plan::kExitBadUsage;
}

int runSelected(const std::vector<std::unique_ptr<k729::commands::Command>>& commands,
                std::ostream& err) {
    for (const auto& command : commands)
        if (command->selected()) return command->run(std::cout, err);
    return k729::plan::kExitBadUsage; // require_subcommand makes this unreachable
}

#if !K729_HOST_DRAWS || !K729_HOST_VIEW
// A command this build lacks (the Windows build cannot draw): it is still
// there, so that asking for it says why it does nothing.
class NativeOnly final : public k729::commands::Command {
public:
    NativeOnly(CLI::App& parent, const std::string& name, const std::string& needs)
        : answer_("only in the native build (it needs " + needs + ")") {
        app_ = parent.add_subcommand(name, "Only in the native build (it needs " + needs + ")");
        app_->allow_extras();
    }
    bool selected() const override { return app_->parsed(); }
    int run(std::ostream&, std::ostream& err) const override {
        err << "gaugehost " << app_->get_name() << ": " << answer_ << '\n';
        return k729::plan::kExitBadUsage;
    }

private:
    CLI::App* app_;
    std::string answer_;
};
#endif

// CLI11 lets a flag take a value ("--frame=abc", "--night=0") and then
// ignores or misreads it; here a flag takes none. The message, or empty.
std::string flagGivenAValue(const CLI::App& app, const std::vector<std::string>& args) {
    // The options of gaugehost and of the subcommand the first word names.
    std::vector<const CLI::App*> apps = {&app};
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!args[i].starts_with("-")) {
            for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
                if (sub->check_name(args[i])) apps.push_back(sub);
            break;
        }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;
        const std::size_t equals = arg.find('=');
        if (!arg.starts_with("--") || equals == std::string::npos) continue;
        const std::string name = arg.substr(2, equals - 2);
        for (const CLI::App* a : apps)
            for (const CLI::Option* option : a->get_options())
                if (option->get_items_expected_max() == 0 && option->check_lname(name))
                    return "--" + name + " takes no value (" + arg + ")";
    }
    return {};
}

// The command the command line named, for messages: "gaugehost probe".
std::string who(const CLI::App& app) {
    for (const CLI::App* sub : app.get_subcommands())
        if (sub->parsed()) return "gaugehost " + sub->get_name();
    return "gaugehost";
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// A module's crash is for the watcher to report (k729core/module_watch.h),
// by its signal, as in every other build; the sanitizers still report what
// they find in memory.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0";
}
#endif

// What the standard library may throw anywhere (std::bad_alloc when memory
// runs out) ends the program with a message in words and status 2, as any
// other failure does: said by the command when it is known, else here.
int main(int argc, char** argv) try {
    using namespace k729::core;
    using namespace k729::commands;

    CLI::App app("Bench host for K729 gauge modules", "gaugehost");
    app.require_subcommand(1);
    // Module paths start with a slash; they are not /options, on any platform.
    app.allow_windows_style_options(false);
    // Each registers itself; the one the command line names runs.
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(probeCommand(app));
#if K729_HOST_DRAWS
    commands.push_back(renderCommand(app));
    commands.push_back(inspectCommand(app));
    commands.push_back(runCommand(app));
    commands.push_back(demoCommand(app));
#else
    commands.push_back(std::make_unique<NativeOnly>(app, "render", "cairo"));
    commands.push_back(inspectCommand(app));
    commands.push_back(std::make_unique<NativeOnly>(app, "run", "cairo"));
    commands.push_back(std::make_unique<NativeOnly>(app, "demo", "cairo"));
#endif
#if K729_HOST_VIEW
    commands.push_back(viewCommand(app));
#else
    commands.push_back(std::make_unique<NativeOnly>(app, "view", "SDL2"));
#endif

    // CLI11 prints a footer without a final newline.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (std::string footer = sub->get_footer(); !footer.empty() && footer.back() != '\n')
            sub->footer(footer + '\n');

    std::vector<std::string> args = arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& arg : args)
        pointers.push_back(arg.c_str());
    if (std::string e = flagGivenAValue(app, args); !e.empty()) {
        std::cerr << "gaugehost: " << e << '\n';
        return k729::plan::kExitBadUsage;
    }
    if (std::string e = unknownCommand(app, args); !e.empty()) {
        std::cerr << "gaugehost: " << e << '\n';
        return k729::plan::kExitBadUsage;
    }
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp& help) {
        return withOutputWritten(app.exit(help, std::cout, std::cerr), std::cerr);
    } catch (const CLI::CallForAllHelp& help) {
        return withOutputWritten(app.exit(help, std::cout, std::cerr), std::cerr);
    } catch (const CLI::ParseError& error) {
        std::cerr << "gaugehost: " << oneLine(error.what()) << '\n';
        return k729::plan::kExitBadUsage;
    }

    EscapingBuffer escaping(std::cerr.rdbuf());
    std::ostream err(&escaping);
    int status = k729::plan::kExitBadUsage;
    try {
        status = runSelected(commands, err);
    } catch (const std::exception& e) {
        err << who(app) << ": " << k729::errorOf(e).message << '\n';
    }
    status = withOutputWritten(status, err);
    err.flush();
    return status;
} catch (const std::exception& e) {
    std::cerr << "gaugehost: " << k729::errorOf(e).message << '\n';
    return k729::plan::kExitBadUsage;
}
