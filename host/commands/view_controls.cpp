/*
 * Lays out and draws the ImGui windows of the live gauge view. These are a borderless panel window
 * at the top left, a bench column of controls on the right, a log strip under the panel, a keys
 * help window and a leave question. layoutOf turns the window size and zoom into the areas and the
 * picture scale, which the drawing functions then use for that frame. Controls in LiveView keep
 * state across frames: typed entries, the token being typed, the filter, zoom, messages and the
 * leaving state. Edits, seeks and play go through the ViewModel. Saving writes new files under
 * free names and records the saved hand changes, and unsaved compares against that record.
 */
#include "view_controls.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "k729/aircraft.h"
#include "k729core/platform.h"
#include "k729plan/exit_status.h"
#include "k729plan/values.h"

namespace k729::commands {

namespace {

// layoutOf clamps the controls column between these two widths, taking what the panel area leaves
// above kMinPanelAreaWidth.
constexpr int kControlsWidth = 470, kMinControlsWidth = 340;
constexpr int kMinPanelAreaWidth = 320; // the log's tabs need it, under a gauge of 40 pixels
// The log is a third of the window's height, held between these bounds: a 720-pixel window gives
// 240.
constexpr int kLogHeight = 260, kMinLogHeight = 150;
// The first is the height minimumWindowSize reports; the second is the least height windowSizeFor
// proposes.
constexpr int kMinWindowHeight = 480, kStartWindowHeight = 720;
// Red for load and entry errors, amber for messages in the log window.
const ImVec4 kErrorColour{1, 0.4f, 0.4f, 1}, kNoteColour{1, 0.8f, 0.3f, 1};
// Text colour of variables held by hand.
const ImVec4 kHeldColour{1, 0.6f, 0.2f, 1};

ImVec2 vec(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

// The ticks of the scenario's keyframes (above) and mouse actions (below)
// on the timeline just drawn, where its grab stands at those frames.
void timelineTicks(const view::ViewModel& model) {
    // With one frame there is nothing to spread ticks over, and x would divide by zero, so it
    // returns early.
    const std::size_t last = model.frameCount() - 1;
    if (last == 0) return;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // As ImGui places an integer slider's grab.
    const float padding = 2.0f, size = max.x - min.x - 2 * padding;
    // The grab is the slider's width shared among the frames, but never below the style's
    // GrabMinSize.
    const float grab = std::max(size / static_cast<float>(last + 1), ImGui::GetStyle().GrabMinSize);
    // Maps a frame to the grab's centre at that frame. With min.x 0, size 400, grab 10 and last
    // 99, frame 0 lands at 7 and frame 99 at 397.
    auto x = [&](std::size_t frame) {
        return min.x + padding + grab / 2 +
               (size - grab) * static_cast<float>(frame) / static_cast<float>(last);
    };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Keyframes are short yellow marks from the top edge, actions short blue marks from the
    // bottom, and hand edits thin translucent orange lines across the whole height.
    for (std::size_t f : model.keyframeFrames())
        draw->AddLine({x(f), min.y}, {x(f), min.y + 5}, IM_COL32(240, 200, 80, 255), 2);
    for (std::size_t f : model.actionFrames())
        draw->AddLine({x(f), max.y - 5}, {x(f), max.y}, IM_COL32(90, 200, 255, 255), 2);
    for (std::size_t f : model.handEditFrames())
        draw->AddLine({x(f), min.y}, {x(f), max.y}, IM_COL32(255, 150, 50, 160), 1);
}

// The controls are not shown without a scenario, since there are no frames to move through.
void playbackControls(view::ViewModel& model) {
    if (!model.hasScenario()) {
        ImGui::TextDisabled("No scenario: the values stay as you set them.");
        return;
    }
    if (ImGui::Button(model.playing() ? "Pause" : "Play"))
        model.playing() ? model.pause() : model.play();
    ImGui::SameLine();
    // The check on frame 0 keeps seek from being given an unsigned wrap-around below zero.
    if (ImGui::ArrowButton("back", ImGuiDir_Left) && model.frame() > 0)
        model.seek(model.frame() - 1);
    ImGui::SameLine();
    // Stepping forward is left to stepFrame, which owns the upper bound.
    if (ImGui::ArrowButton("on", ImGuiDir_Right)) model.stepFrame();
    ImGui::SameLine();
    ImGui::Text("%.2f s  frame %zu / %zu", model.time(), model.frame(), model.frameCount() - 1);
    // The slider works on ints; seek is called only on a frame where the user moved it.
    int frame = static_cast<int>(model.frame());
    const int last = static_cast<int>(model.frameCount() - 1);
    ImGui::SetNextItemWidth(-1);
    if (ImGui::SliderInt("##timeline", &frame, 0, last, "frame %d"))
        model.seek(static_cast<std::size_t>(frame));
    // Must follow the slider directly: timelineTicks reads the last item's rectangle, and drawing
    // lines adds no item, so the hover test below still refers to the slider.
    timelineTicks(model);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Ticks: keyframes above, clicks below, edits by hand across");
}

void fileButtons(LiveView& v) {
    if (ImGui::Button("Save edits")) saveEdits(v);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The scenario with the edits and clicks made by hand, as a scenario "
                          "file that gaugehost run replays (view-edits-N.csv)");
    ImGui::SameLine();
    if (ImGui::Button("As --set")) saveSetArguments(v);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The values held by hand as --set words (view-set-N.txt, and the "
                          "clipboard)");
    ImGui::SameLine();
    if (ImGui::Button("Export key log")) exportKeyLog(v);
    ImGui::SameLine();
    // Toggles the flag that helpWindow reads; the help window's own close box clears it too.
    if (ImGui::Button("Keys (F1)")) v.controls.help = !v.controls.help;
}

void viewControls(LiveView& v, const Layout& layout) {
    Controls& c = v.controls;
    ImGui::Checkbox("Night lighting", &c.draw.night);
    ImGui::SameLine();
    ImGui::Checkbox("Click areas", &c.draw.areas);
    // The window keeps its size: the zoom changes only the picture.
    char shown[32];
    // In fit mode the label shows the scale actually used, from the last layout, with two
    // decimals; otherwise the whole zoom.
    std::snprintf(shown, sizeof shown, c.zoom == kFitZoom ? "Fit (%.2fx)" : "%.0fx",
                  layout.shownScale);
    ImGui::SetNextItemWidth(200);
    // AlwaysClamp keeps a typed-in value within kFitZoom..kMaxZoom.
    ImGui::SliderInt("Zoom", &c.zoom, kFitZoom, kMaxZoom, shown, ImGuiSliderFlags_AlwaysClamp);
    ImGui::SameLine();
    if (ImGui::Button("Fit")) c.zoom = kFitZoom;
    fileButtons(v);
}

// An empty filter matches every row. Otherwise the token matches by its decimal prefix and the
// name by substring, case-sensitively: "12" matches token 123 and a name containing "12".
bool matches(const view::TokenInfo& info, const char* filter) {
    if (!*filter) return true;
    const std::string f = filter;
    if (std::to_string(info.token).starts_with(f)) return true;
    return info.name && std::string(info.name).find(f) != std::string::npos;
}

// Held values show in amber with a trailing " *". A token without a name shows its number, and the
// tooltip always gives the number.
void variableName(const view::ViewModel& model, const view::TokenInfo& info) {
    const bool held = model.heldByHand(info.token);
    if (held) ImGui::PushStyleColor(ImGuiCol_Text, kHeldColour);
    if (info.name)
        ImGui::Text("%s%s", info.name, held ? " *" : "");
    else
        ImGui::Text("%u%s", static_cast<unsigned>(info.token), held ? " *" : "");
    if (held) ImGui::PopStyleColor();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("token %u%s", static_cast<unsigned>(info.token),
                          held ? "\nheld by hand until the scenario's next keyframe for it" : "");
}

void typedEntry(view::ViewModel& model, Controls& c, const view::TokenInfo& info,
                const std::string& shown) {
    // Each token keeps its own 256-byte buffer in c.entries, so rows do not share text.
    std::array<char, 256>& entry = c.entries[info.token];
    // Refreshed from the model's shown value on every frame, except while the user is typing in
    // this very field; otherwise the live value would overwrite the keystrokes.
    if (c.typing != info.token) std::snprintf(entry.data(), entry.size(), "%s", shown.c_str());
    // A focus request is honoured once and then reset to 0, which stands for no token here and in
    // c.typing.
    if (c.focus == info.token) {
        ImGui::SetKeyboardFocusHere();
        c.focus = 0;
    }
    // EnterReturnsTrue: the text is parsed only when Enter is pressed, not on each keystroke.
    if (ImGui::InputText("##v", entry.data(), entry.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
        ErrorOr<core::StoredValue> v = plan::parseValue(entry.data());
        // A parse failure is kept, prefixed with the token, and variableControls shows it under
        // the table. A success clears it and edits the model.
        if (v.isError()) {
            c.entryError = std::to_string(info.token) + ": " + v.error().message;
        } else {
            c.entryError.clear();
            model.edit(info.token, v.value());
        }
    }
    if (ImGui::IsItemActive()) c.typing = info.token;
    if (!ImGui::IsItemActive() && c.typing == info.token) c.typing = 0;
}

void valueCell(view::ViewModel& model, const core::Host& host, Controls& c,
               const view::TokenInfo& info) {
    ImGui::SetNextItemWidth(-1);
    const std::string shown = model.shownValue(info.token);
    // A shown value starting "int:" or "text:" is not a plain number; anything else counts as one.
    const bool number = !shown.starts_with("int:") && !shown.starts_with("text:");
    double v = host.variables().number(info.token);
    // A value that is not finite has no place on a slider: it is typed.
    if (info.range && number && std::isfinite(v)) {
        if (ImGui::SliderScalar("##v", ImGuiDataType_Double, &v, &info.range->low,
                                &info.range->high, "%.3f"))
            model.edit(info.token, core::StoredValue::ofNumber(v));
    } else {
        typedEntry(model, c, info, shown);
    }
}

// Joins the readers with ", ": {"a", "b"} gives "a, b", and no readers give an empty string.
std::string readersText(const view::TokenInfo& info) {
    std::string text;
    for (const std::string& r : info.readers)
        text += (text.empty() ? "" : ", ") + r;
    return text;
}

void variableControls(LiveView& v) {
    Controls& c = v.controls;
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##filter", "find a variable by name or token", c.filter.data(),
                             c.filter.size());
    // The table scrolls on its own: the controls above stay where they are.
    // Rows parted by lines, not shaded: a software renderer blends every
    // pixel of a shaded row each frame.
    const ImGuiTableFlags flags = ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_ScrollX | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_Resizable;
    // The negative height leaves one framed line under the table for the entry error. EndTable may
    // only follow a BeginTable that returned true, hence the early return.
    if (!ImGui::BeginTable("variables", 4, flags, ImVec2(0, -ImGui::GetFrameHeightWithSpacing())))
        return;
    // Freezes the name column and the header row while scrolling.
    ImGui::TableSetupScrollFreeze(1, 1);
    ImGui::TableSetupColumn("variable");
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthFixed, 170);
    ImGui::TableSetupColumn("unit");
    ImGui::TableSetupColumn("read by");
    ImGui::TableHeadersRow();
    for (const view::TokenInfo& info : v.model.tokens()) {
        if (!matches(info, c.filter.data())) continue;
        ImGui::TableNextRow();
        // Every row has a widget named "##v"; the token as ID keeps their ImGui IDs apart.
        ImGui::PushID(static_cast<int>(info.token));
        ImGui::TableNextColumn();
        variableName(v.model, info);
        ImGui::TableNextColumn();
        valueCell(v.model, v.bench.host, c, info);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(info.unit ? info.unit : "");
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(readersText(info).c_str());
        ImGui::PopID();
    }
    ImGui::EndTable();
    if (!c.entryError.empty()) ImGui::TextColored(kErrorColour, "%s", c.entryError.c_str());
}

// Linear search of kKeyEvents; an unknown event gives an empty name.
const char* keyEventName(KeyEventId event) {
    for (const KeyEventName& k : kKeyEvents)
        if (k.event == event) return k.name;
    return "";
}

void keyLogTab(const view::ViewModel& model) {
    const auto& log = model.keyLog();
    // Walks the log backwards, so the newest event is at the top.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        const panel::CommandResult& r = it->result;
        const unsigned event = static_cast<unsigned>(it->event.event);
        // Events resolved to a rule show its token's value before and after. Others are listed by
        // number only.
        if (r.rule)
            ImGui::Text("%7.2f s  %u %s  %s: token %u %g -> %g", it->clock, event,
                        keyEventName(it->event.event), r.rule->what,
                        static_cast<unsigned>(r.rule->token), r.before, r.after);
        else
            ImGui::TextDisabled("%7.2f s  %u  not in the command model", it->clock, event);
    }
}

void namedVariablesTab(const core::Host& host) {
    for (const core::NamedVariable& v : host.namedVariables()) {
        // The raw 32 bits are shown both as an unsigned number and reinterpreted as a float
        // through memcpy. For example, 1065353216 shows as float 1.
        const std::uint32_t bits = v.read();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        ImGui::Text("%-12s %10u  (as float %g)", v.name.c_str(), bits, static_cast<double>(f));
    }
}

// Gives "  reads " before the first token and ", " between the rest, each followed by its name
// when one is known. An empty list gives an empty string.
std::string readsText(const std::vector<VarToken>& reads) {
    std::string text;
    for (VarToken t : reads) {
        text += text.empty() ? "  reads " : ", ";
        text += std::to_string(t);
        if (const VariableName* n = view::variableNamed(t)) text += std::string(" ") + n->name;
    }
    return text;
}

void elementsTab(const view::ViewModel& model) {
    for (std::size_t i = 0; i < model.gauges().size(); ++i) {
        const panel::PlacedGauge& g = model.gauges()[i];
        // A closed node skips to the next gauge; TreePop may only follow an open node.
        if (!ImGui::TreeNode(g.place.name.c_str())) continue;
        if (!model.loadError(i).empty())
            ImGui::TextColored(kErrorColour, "%s", model.loadError(i).c_str());
        else if (!g.session)
            ImGui::TextDisabled("not built");
        for (const view::ElementLine& e : model.elements(i))
            ImGui::Text("%*s%zu %s bitmap %d%s%s", e.depth * 2, "", e.index, e.kind.c_str(),
                        e.bitmap, e.hidden ? "  (hidden)" : "", readsText(e.reads).c_str());
        ImGui::TreePop();
    }
}

void logControls(const view::ViewModel& model, const core::Host& host) {
    // EndTabBar may only follow a BeginTabBar that returned true.
    if (!ImGui::BeginTabBar("below")) return;
    if (ImGui::BeginTabItem("Key events")) {
        keyLogTab(model);
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Named variables")) {
        namedVariablesTab(host);
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Elements")) {
        elementsTab(model);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

// These windows are placed from the layout each frame, so the user may not move, resize or
// collapse them.
constexpr ImGuiWindowFlags kFixed =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
// The fixed windows beside the panel: their background is the window's own
// (ViewWindow::setPanelArea).
constexpr ImGuiWindowFlags kTiled = kFixed | ImGuiWindowFlags_NoBackground;

// The right-hand column at controlsX, over the window's full height.
void benchWindow(LiveView& v, const Layout& layout) {
    ImGui::SetNextWindowPos(vec(layout.controlsX, 0));
    ImGui::SetNextWindowSize(vec(layout.controlsW, v.window.height()));
    ImGui::Begin("Bench", nullptr, kTiled);
    if (ImGui::CollapsingHeader("Playback", ImGuiTreeNodeFlags_DefaultOpen))
        playbackControls(v.model);
    if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) viewControls(v, layout);
    if (ImGui::CollapsingHeader("Variables", ImGuiTreeNodeFlags_DefaultOpen)) variableControls(v);
    ImGui::End();
}

// The strip under the panel, as wide as the panel area. Load errors come first, then recent
// messages, then the tabs.
void logWindow(LiveView& v, const Layout& layout) {
    ImGui::SetNextWindowPos(vec(0, layout.logY));
    ImGui::SetNextWindowSize(vec(layout.panelW, layout.logH));
    ImGui::Begin("Log", nullptr, kTiled | ImGuiWindowFlags_NoTitleBar);
    for (std::size_t g = 0; g < v.bench.gauges.size(); ++g)
        if (!v.model.loadError(g).empty())
            ImGui::TextColored(kErrorColour, "%s", v.model.loadError(g).c_str());
    // The last reloads, failures and files written, newest last.
    const std::vector<std::string>& messages = v.controls.messages;
    // Starts three from the end, or at 0 when there are fewer: five messages show indices 2, 3 and
    // 4.
    for (std::size_t m = messages.size() > 3 ? messages.size() - 3 : 0; m < messages.size(); ++m)
        ImGui::TextColored(kNoteColour, "%s", messages[m].c_str());
    logControls(v.model, v.bench.host);
    ImGui::End();
}

void helpWindow(Controls& c) {
    if (!c.help) return;
    // ImGuiCond_Appearing places the window at 40,40 each time it opens and leaves it free to move
    // after.
    ImGui::SetNextWindowPos(vec(40, 40), ImGuiCond_Appearing);
    ImGui::Begin("Keys", &c.help, ImGuiWindowFlags_AlwaysAutoResize);
    for (const auto& [key, what] : kViewKeys)
        ImGui::Text("%-14s %s", key, what);
    ImGui::TextDisabled("Keys act when no value is being typed.");
    ImGui::End();
}

// Save / Leave / Stay, before edits and clicks made by hand are lost.
void leaveQuestion(LiveView& v) {
    Controls& c = v.controls;
    // Ask is turned into Asking so that OpenPopup is called only once per question.
    if (c.leaving == Leaving::Ask) {
        ImGui::OpenPopup("Leave the window?");
        c.leaving = Leaving::Asking;
    }
    if (!ImGui::BeginPopupModal("Leave the window?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("The edits and clicks made by hand are not saved.");
    // The typed answer is taken and emptied each frame, so it acts only once.
    const std::string answer = std::exchange(c.answer, std::string());
    // Save leaves only if saving worked. On failure the state stays Asking and the popup stays
    // open with the error in the log.
    if ((ImGui::Button("Save") || answer == "save") && saveEdits(v)) c.leaving = Leaving::Yes;
    ImGui::SameLine();
    if (ImGui::Button("Leave") || answer == "leave") c.leaving = Leaving::Yes;
    ImGui::SameLine();
    if (ImGui::Button("Stay") || answer == "stay") c.leaving = Leaving::No;
    // Yes and No both close the popup; askToLeave can ask again only after No.
    if (c.leaving != Leaving::Asking) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// A new file in the current folder under the first free name of its kind.
bool writeNew(LiveView& v, const std::string& stem, const std::string& ext, const std::string& text,
              const std::string& what) {
    // The empty folder argument makes freeFileName work in the current folder. writeNewFile writes
    // the file under that free name.
    const std::string path = view::freeFileName({}, stem, ext);
    if (ErrorOr<void> written = core::platform().writeNewFile(path, text); written.isError()) {
        tell(v, written.error().message);
        return false;
    }
    tell(v, what + " written to " + path);
    // The path also goes to v.out, one per line.
    v.out << path << '\n';
    return true;
}

} // namespace

// Example for 1000×720: controlsW is clamp(680, 340, 470) = 470, so the panel area is 530 wide.
// logH is clamp(240, 150, 260) = 240, so the panel area is 480 high. The max with 1 keeps each
// area at least a pixel.
Layout layoutOf(int windowW, int windowH, const panel::Panel& panel, int zoom) {
    Layout l;
    l.controlsW = std::clamp(windowW - kMinPanelAreaWidth, kMinControlsWidth, kControlsWidth);
    l.controlsX = std::max(windowW - l.controlsW, 1);
    l.panelW = l.controlsX;
    l.logH = std::clamp(windowH / 3, kMinLogHeight, kLogHeight);
    l.logY = std::max(windowH - l.logH, 1);
    l.panelH = l.logY;
    // Fit takes the largest scale at which the panel fits both ways, capped at kMaxZoom. For a
    // 200×150 panel in 530×480 that is min(2.65, 3.2) = 2.65, and the picture scale rounds up to
    // 3.
    if (zoom == kFitZoom) {
        l.shownScale =
            std::min({static_cast<double>(l.panelW) / panel.width,
                      static_cast<double>(l.panelH) / panel.height, static_cast<double>(kMaxZoom)});
        // The 1e-9 keeps an exact whole scale such as 2.0 from rounding up to 3 through
        // floating-point noise.
        l.pictureScale = std::clamp(static_cast<int>(std::ceil(l.shownScale - 1e-9)), 1, kMaxZoom);
    } else {
        l.pictureScale = std::clamp(zoom, 1, kMaxZoom);
        l.shownScale = l.pictureScale;
    }
    return l;
}

// Panel area plus the full controls width, and panel plus full log height with a 720 floor. For a
// 200×150 panel at zoom 2 this gives 870×720, which layoutOf splits back into a 400-wide panel
// area.
std::pair<int, int> windowSizeFor(const panel::Panel& panel, int zoom) {
    const int scale = std::clamp(zoom, 1, kMaxZoom);
    return {std::max(panel.width * scale, kMinPanelAreaWidth) + kControlsWidth,
            std::max(panel.height * scale + kLogHeight, kStartWindowHeight)};
}

std::pair<int, int> minimumWindowSize() {
    return {kMinPanelAreaWidth + kMinControlsWidth, kMinWindowHeight};
}

// From fit, stepping starts at the whole zoom on the far side of the shown scale. From 2.65, up
// gives floor 2 + 1 = 3 and down gives ceil 3 − 1 = 2. The result is held in 1..kMaxZoom.
int zoomStep(int zoom, double shownScale, int by) {
    if (zoom == kFitZoom)
        zoom = by > 0 ? static_cast<int>(std::floor(shownScale + 1e-9))
                      : static_cast<int>(std::ceil(shownScale - 1e-9));
    return std::clamp(zoom + by, 1, kMaxZoom);
}

// Kept for the log window and also written to err with a "gaugehost view: " prefix.
void tell(LiveView& v, const std::string& message) {
    v.controls.messages.push_back(message);
    v.err << "gaugehost view: " << message << '\n';
}

// Unsaved means the model's hand changes differ from those recorded at the last successful
// saveEdits.
bool unsaved(const LiveView& v) {
    return v.model.handChanges() != v.controls.savedChanges;
}

void askToLeave(LiveView& v) {
    // Acts only from No, so repeated calls while a question is open change nothing. With nothing
    // unsaved it leaves at once; otherwise leaveQuestion asks.
    if (v.controls.leaving != Leaving::No) return;
    v.controls.leaving = unsaved(v) ? Leaving::Ask : Leaving::Yes;
}

void controlWindows(LiveView& v, const Layout& layout) {
    // Tells the window which area is the panel's before the tiled windows are drawn beside it.
    v.window.setPanelArea({0, 0, layout.panelW, layout.panelH});
    benchWindow(v, layout);
    logWindow(v, layout);
    helpWindow(v.controls);
    leaveQuestion(v);
}

void panelWindow(LiveView& v, const Layout& layout) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(vec(layout.panelW, layout.panelH));
    // Zero padding puts the Dummy at the window's corner. A picture larger than the area then
    // makes the window scroll.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("##panel", nullptr,
                 kFixed | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_HorizontalScrollbar |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground);
    PanelPlace place;
    if (v.window.hasPanel()) {
        // Room for the picture, which the window draws under the controls.
        ImGui::Dummy(
            vec(v.bench.panel.width * layout.shownScale, v.bench.panel.height * layout.shownScale));
        const ImVec2 at = ImGui::GetItemRectMin(), end = ImGui::GetItemRectMax();
        // What of the picture shows: the area less its scroll bars.
        const ImVec2 clipMin = ImGui::GetWindowDrawList()->GetClipRectMin();
        const ImVec2 clipMax = ImGui::GetWindowDrawList()->GetClipRectMax();
        place.left = at.x;
        place.top = at.y;
        place.right = end.x;
        place.bottom = end.y;
        place.scale = layout.shownScale;
        // The shown part is the picture's rectangle cut by the clip rectangle. The start is
        // rounded up to whole pixels and the end cut down: scrolled to at.x = −30.5 with clipMin.x
        // 0, shownX is 0.
        place.shownX = static_cast<int>(std::ceil(std::max(at.x, clipMin.x)));
        place.shownY = static_cast<int>(std::ceil(std::max(at.y, clipMin.y)));
        place.shownW = static_cast<int>(std::min(end.x, clipMax.x)) - place.shownX;
        place.shownH = static_cast<int>(std::min(end.y, clipMax.y)) - place.shownY;
        // The pointer over the picture, yet the picture not hovered: another
        // window is over it, and a press there is that window's.
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        place.covered = !ImGui::IsWindowHovered() &&
                        place.holds(static_cast<int>(mouse.x), static_cast<int>(mouse.y));
    }
    ImGui::End();
    ImGui::PopStyleVar();
    // Without a panel, the default PanelPlace is passed.
    v.window.placePanel(place);
}

bool saveEdits(LiveView& v) {
    ErrorOr<std::string> text = v.model.editedScenario();
    if (text.isError()) {
        tell(v, text.error().message);
        return false;
    }
    if (!writeNew(v, "view-edits", ".csv", text.value(), "the scenario with the edits"))
        return false;
    // Recorded only after the file is written, so a failed save leaves unsaved true.
    v.controls.savedChanges = v.model.handChanges();
    return true;
}

bool saveSetArguments(LiveView& v) {
    const std::string words = v.model.setArguments();
    // With nothing held there is neither file nor clipboard text, and the message says why.
    if (words.empty()) {
        tell(v, "no value is held by hand");
        return false;
    }
    // The clipboard is set before the write, so it holds the words even if writing fails.
    ImGui::SetClipboardText(words.c_str());
    return writeNew(v, "view-set", ".txt", words + '\n', "the --set words");
}

bool exportKeyLog(LiveView& v) {
    return writeNew(v, "view-keys", ".csv", v.model.keyHistoryCsv(), "the key log");
}

} // namespace k729::commands
