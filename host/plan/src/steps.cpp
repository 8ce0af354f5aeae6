/*
 * Turns a subcommand's step options into a SessionPlan, and runs a plan's steps. StepOptions
 * registers the options on a CLI11 app. After parsing, read walks CLI11's parse order to rebuild
 * the steps in the order they were typed, parsing each value with the values parsers and capping
 * the total hold repeats. withImplicitFrame then adds a frame when none was asked for, and
 * runSteps hands each step to the host or the session.
 */
#include "k729plan/steps.h"

#include <algorithm>
#include <map>

#include <CLI/CLI.hpp>

namespace k729::plan {
namespace {

template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
// Clang 16 deduces an aggregate's arguments only through a guide.
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Maps one occurrence of a step option to a step. A parse error is prefixed with the flag and its
// text: "--click 3" gives "--click 3: expected X,Y: two whole numbers, not 1".
ErrorOr<Step> stepFor(const std::string& flag, const std::string& text) {
    auto fail = [&](const Error& error) { return Error{flag + " " + text + ": " + error.message}; };
    if (flag == "--set") {
        ErrorOr<Assignment> assignment = parseAssignment(text);
        if (assignment.isError()) return fail(assignment.error());
        return Step{SetStep{assignment.release()}};
    }
    if (flag == "--click") {
        ErrorOr<Point> point = parsePoint(text);
        if (point.isError()) return fail(point.error());
        return Step{ClickStep{point.value()}};
    }
    if (flag == "--hold") {
        ErrorOr<Hold> hold = parseHold(text);
        if (hold.isError()) return fail(hold.error());
        return Step{HoldStep{hold.value()}};
    }
    if (flag == "--service") {
        ErrorOr<std::uint32_t> code = parseUnsigned(text);
        if (code.isError()) return fail(code.error());
        return Step{ServiceStep{code.value()}};
    }
    // --frame and --kill carry no value, so their text is ignored.
    if (flag == "--frame") return Step{FrameStep{}};
    if (flag == "--kill") return Step{KillStep{}};
    // Reached only for a flag the branches above do not handle. read passes only the six names in
    // its map.
    return Error{"unknown step " + flag};
}

} // namespace

const char* const StepOptions::kImplicitFrameNote =
    "Without --frame, one frame runs before the first --click, --hold or --kill (at the end if "
    "there is none).";

StepOptions::StepOptions(CLI::App& command) : app_(&command) {
    auto option = [&](const char* name, const std::string& help) {
        // Every option is first registered with a name and a help text. The step options below
        // then add their own settings on top.
        return app_->add_option(name)->description(help);
    };
    textBuffer_ = option("--text-buffer",
                         "Bytes of the buffer each text element gets (0: a null buffer; at most " +
                             std::to_string(core::kMaxTextBufferBytes) + "; default 512)")
                      ->type_name("BYTES");
    sound_ = option("--sound", "Whether the modules find the sound library: present (default), "
                               "absent, no-terminate (present without TerminateSounds)")
                 ->type_name("MODE");
    // Each occurrence takes exactly one value, and TakeAll keeps every occurrence. With that, two
    // --click options give two clicks, not only the last one.
    auto step = [&](const char* name, const std::string& help) {
        return option(name, help)
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    set_ = step("--set", "Step: set a host variable. TOKEN is its number or its name (pitch, "
                         "course, ...: README.md lists them). VALUE is a number, nan, inf, -inf (a "
                         "64-bit float), int:N (a 32-bit integer, decimal or 0x hex) or "
                         "text:STRING (the module gets the text's address: a gauge that reads the "
                         "token as a number sees a different number each run)")
               ->type_name("TOKEN=VALUE");
    // --frame and --kill are valueless flags. They are still part of the parse order, which is all
    // read needs to place them.
    frame_ = app_->add_flag("--frame")->description(
        "Step: one frame (pre-update, pre-draw, element walk)");
    click_ = step("--click", "Step: click gauge pixel X,Y")->type_name("X,Y");
    hold_ = step("--hold", "Step: hold the mouse on gauge pixel X,Y for N repeats (N up to " +
                               std::to_string(kMaxHoldRepeats) + ", all holds together up to " +
                               std::to_string(kMaxAreaCalls) + ")")
                ->type_name("X,Y,N");
    kill_ = app_->add_flag("--kill")->description("Step: pre-kill");
    service_ = step("--service", "Step: send any service code to the gauge")->type_name("CODE");
}

ErrorOr<SessionPlan> StepOptions::read() const {
    SessionPlan plan;
    // The default buffer size holds unless the option was given. The upper bound is
    // kMaxTextBufferBytes, and 0 is accepted (a null buffer).
    if (textBuffer_->count() > 0) {
        std::string text = textBuffer_->as<std::string>();
        ErrorOr<std::uint32_t> bytes = parseUnsigned(text, core::kMaxTextBufferBytes);
        if (bytes.isError()) return Error{"--text-buffer " + text + ": " + bytes.error().message};
        plan.textBufferBytes = bytes.value();
    }
    if (sound_->count() > 0) {
        std::string text = sound_->as<std::string>();
        std::optional<core::SoundMode> mode = core::parseSoundMode(text);
        // An unknown mode is refused with the three accepted spellings, rather than falling back
        // to the default.
        if (!mode) return Error{"--sound " + text + ": expected present, absent or no-terminate"};
        plan.sound = *mode;
    }

    // CLI11 keeps each option's values apart; its parse order interleaves them again.
    const std::map<const CLI::Option*, std::string> flags = {
        {set_, "--set"},   {frame_, "--frame"}, {click_, "--click"},
        {hold_, "--hold"}, {kill_, "--kill"},   {service_, "--service"},
    };
    // How many occurrences of each option have been consumed. The n-th time an option appears in
    // the parse order, it takes the n-th entry of its results. For "--click 1,2 --frame --click
    // 3,4", the second click takes results[1], which is "3,4".
    std::map<const CLI::Option*, std::size_t> used;
    std::uint64_t areaCalls = 0;
    for (const CLI::Option* option : app_->parse_order()) {
        auto flag = flags.find(option);
        // Options other than steps, such as --text-buffer or --sound, also appear in the parse
        // order and are skipped here.
        if (flag == flags.end()) continue;
        std::size_t index = used[option]++;
        const std::vector<std::string>& results = option->results();
        // When an option has fewer results than occurrences, the text is empty. Only --frame and
        // --kill tolerate that.
        std::string text = index < results.size() ? results[index] : std::string();
        Step step = TRY(stepFor(flag->second, text));
        // Hold repeats are summed across all holds and checked after each step, so the error names
        // the hold that crossed the limit. Two holds of 60000 pass the per-hold cap but fail at
        // the second, with 120000 in all.
        if (const HoldStep* hold = std::get_if<HoldStep>(&step)) areaCalls += hold->hold.repeats;
        if (areaCalls > kMaxAreaCalls)
            return Error{flag->second + " " + text + ": the holds make " +
                         std::to_string(areaCalls) + " area calls in all, more than " +
                         std::to_string(kMaxAreaCalls)};
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

// Works on a copy taken by value and returns it, possibly one step longer.
std::vector<Step> withImplicitFrame(std::vector<Step> steps) {
    // Builds a predicate for the step type of the sample passed in; only the type of the argument
    // matters.
    auto is = [](auto kind) {
        return [](const Step& step) { return std::holds_alternative<decltype(kind)>(step); };
    };
    // Any explicit --frame, wherever it stands, suppresses the implicit frame entirely.
    if (std::any_of(steps.begin(), steps.end(), is(FrameStep{}))) return steps;
    auto first = std::find_if(steps.begin(), steps.end(), [](const Step& step) {
        return std::holds_alternative<ClickStep>(step) || std::holds_alternative<HoldStep>(step) ||
               std::holds_alternative<KillStep>(step);
    });
    // Set and service steps before the first click, hold or kill stay ahead of the frame. With
    // none of those, first is the end and the frame is appended: [set, click] becomes [set, frame,
    // click], and [set, service] becomes [set, service, frame].
    steps.insert(first, FrameStep{});
    return steps;
}

// Runs exactly the steps given and adds no frame of its own. Callers that want the implicit frame
// pass the result of withImplicitFrame.
void runSteps(core::Host& host, core::GaugeSession& session, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        std::visit(Overloaded{
                       [&](const SetStep& s) {
                           // Set steps bypass the session and write straight into the host's
                           // variables, so the gauge sees the value at its next call that reads
                           // it.
                           host.variables().set(s.assignment.token, s.assignment.value);
                       },
                       [&](const FrameStep&) { session.frame(); },
                       [&](const ClickStep& s) { session.click(s.point.x, s.point.y); },
                       [&](const HoldStep& s) {
                           session.hold(s.hold.point.x, s.hold.point.y, s.hold.repeats);
                       },
                       [&](const KillStep&) { session.kill(); },
                       [&](const ServiceStep& s) { session.service(s.code); },
                   },
                   step);
    }
}

} // namespace k729::plan
