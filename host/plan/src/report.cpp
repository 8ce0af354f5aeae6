/*
 * Builds the probe's JSON report from a session and its host once the steps have run. The session
 * supplies the gauge's identity, its mouse areas and the per-element results of the last walk. The
 * host supplies the key events it received and the named variables, read at report time. Strings
 * the module produced are in code page 1252 and pass through jsonText. collectErrors builds the
 * error list that PlannedSession::errors also returns.
 */
#include "k729plan/report.h"

#include <cstdint>
#include <variant>

#include "k729core/element_tree.h"
#include "k729core/text_encoding.h"

namespace k729::plan {
namespace {

// Merges several lambdas into one callable, so std::visit runs the lambda whose parameter matches
// the alternative the variant holds.
template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
// Clang 16 deduces an aggregate's arguments only through a guide.
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Each result kind writes only its own keys, so an element with NoResult still reports an empty
// values object. A text result's number goes here, and its string is added separately by
// jsonElement.
Json jsonResult(const core::ElementResult& result) {
    Json values = Json::object();
    std::visit(Overloaded{
                   [](const core::NoResult&) {},
                   [&](const core::ValueResult& r) { values["value"] = jsonNumber(r.value); },
                   [&](const core::TextResult& r) { values["value"] = jsonNumber(r.value); },
                   [&](const core::OffsetResult& r) {
                       values["x"] = jsonNumber(r.x);
                       values["y"] = jsonNumber(r.y);
                   },
                   [&](const core::SpriteResult& r) {
                       values["x"] = jsonNumber(r.x);
                       values["y"] = jsonNumber(r.y);
                       values["rot"] = jsonNumber(r.rot);
                   },
               },
               result);
    return values;
}

Json jsonElement(const core::ElementState& state) {
    const Element& element = *state.element;
    Json out;
    out["kind"] = core::kindName(element.kind);
    out["bitmap"] = element.bitmapId;
    // Written as a two-element array [x, y] rather than an object.
    out["position"] = {element.position.x, element.position.y};
    out["drawFlags"] = element.drawFlags;
    out["values"] = jsonResult(state.result);
    // Only text elements get a "text" key, and their code page 1252 bytes are converted to UTF-8.
    if (const core::TextResult* text = std::get_if<core::TextResult>(&state.result))
        out["text"] = jsonText(text->text);
    return out;
}

Json jsonArea(const core::MouseArea& area) {
    Json out;
    // The box is written as the array [x, y, w, h].
    out["box"] = {area.box.x, area.box.y, area.box.w, area.box.h};
    out["cursor"] = area.cursor;
    out["flags"] = area.flags;
    return out;
}

} // namespace

// Session faults come first, then every host problem recorded so far. The host list is read whole,
// so it includes problems from before the last step as well.
std::vector<std::string> collectErrors(const core::GaugeSession& session, const core::Host& host) {
    std::vector<std::string> errors = session.errors();
    for (const core::HostCallProblem& problem : host.problems())
        errors.push_back(problem.describe());
    return errors;
}

Json report(const core::GaugeSession& session, const core::Host& host, std::uint32_t terminateCalls,
            const std::vector<std::string>& errors) {
    Json out;
    std::optional<std::string> name = session.gaugeName();
    // A gauge without a name, or without a tooltip below, reports null rather than leaving the key
    // out.
    out["gauge"] = name ? jsonText(*name) : Json(nullptr);

    const GaugeModule& module = session.module();
    out["module"] = {{"id", module.id},
                     {"flags", module.flags},
                     {"priority", module.priority},
                     {"version", module.version},
                     {"headers", 1}};
    const GaugeHeader& header = session.header();
    out["header"] = {{"version", header.version}, {"size", header.size}};
    out["tooltip"] = session.tooltip() ? jsonText(*session.tooltip()) : Json(nullptr);

    out["areas"] = Json::array();
    for (const core::MouseArea& area : session.areas())
        out["areas"].push_back(jsonArea(area));
    out["elements"] = Json::array();
    for (const core::ElementState& state : session.elements())
        out["elements"].push_back(jsonElement(state));

    out["keyEvents"] = Json::array();
    for (const core::KeyEvent& event : host.keyEvents())
        out["keyEvents"].push_back({event.event, event.value});
    out["namedVariables"] = Json::object();
    for (const core::NamedVariable& variable : host.namedVariables())
        out["namedVariables"][core::cp1252ToUtf8(variable.name)] = variable.read();

    out["sound"] = {{"terminateCalls", terminateCalls}};
    out["frames"] = session.frames();
    // The "errors" key appears only when there is at least one error, so a clean run has no such
    // key.
    if (!errors.empty()) {
        Json list = Json::array();
        for (const std::string& error : errors)
            list.push_back(jsonText(error));
        out["errors"] = std::move(list);
    }
    return out;
}

} // namespace k729::plan
