/*
 * Loads one gauge module, binds its Linkage and ImportTable records, and drives it frame by frame.
 * Each frame sends update and draw services, then walks the element tree, refreshing each
 * element's source variables from the host before running its callbacks, and keeps per-element
 * results and error texts. open checks the file with bounds-checked readers, then loads, binds,
 * calls init, sends the install and initialise services and reads the mouse list. The destructor
 * undoes this in reverse unless the session was abandoned. Each call into module code runs inside
 * a ModuleCall, so the watch page names what was running.
 */
#include "k729core/session.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "k729/service.h"
#include "k729base/quoted.h"
#include "k729binary/elf_file.h"
#include "k729binary/module_format.h"
#include "k729binary/pe_file.h"
#include "k729core/module_file.h"
#include "k729core/module_watch.h"

namespace k729::core {

// A text element's buffer between two guard bands. A callback that writes
// past its size lands in a guard, which is still ours, and is reported.
struct GaugeSession::TextBuffer {
    // guardsIntact detects only guard bytes that no longer equal kGuardByte.
    static constexpr std::size_t kGuardBytes = 16;
    static constexpr char kGuardByte = static_cast<char>(0xA5);

    // The layout is kGuardBytes of guard, size bytes for the module, then kGuardBytes of guard.
    // For example, size 64 gives a 96-byte vector with the text at offsets 16 to 79.
    explicit TextBuffer(std::uint32_t size) : size(size), bytes(size + 2 * kGuardBytes) {}

    char* data() { return bytes.data() + kGuardBytes; }

    // Every frame, for every text element: memset, which the element-wise
    // fills over vector iterators did not become.
    void reset() {
        // Zeroing the text area keeps the last frame's text from showing through and leaves a NUL
        // unless the callback fills every byte.
        std::memset(bytes.data(), kGuardByte, kGuardBytes);
        std::memset(data(), 0, size);
        std::memset(data() + size, kGuardByte, kGuardBytes);
    }

    bool guardsIntact() const {
        auto intact = [](auto first, auto last) {
            return std::all_of(first, last, [](char c) { return c == kGuardByte; });
        };
        // bytes.end() - kGuardBytes is data() + size, the first byte of the trailing guard.
        return intact(bytes.begin(), bytes.begin() + kGuardBytes) &&
               intact(bytes.end() - kGuardBytes, bytes.end());
    }

    std::uint32_t size;
    std::vector<char> bytes;
};

namespace {

std::string describe(const Element& element, std::size_t index) {
    return "element " + std::to_string(index) + " (" + kindName(element.kind) + ")";
}

// Without a callback, the source value is the result. Otherwise the ModuleCall marks the index,
// kind and callback for exactly the length of the call.
double call(ElementCallback callback, Element& element, double fallback, std::size_t index,
            Callback which = Callback::Value) {
    if (!callback) return fallback;
    const ModuleCall marked(static_cast<std::uint32_t>(index),
                            static_cast<std::uint32_t>(element.kind), which);
    return callback(&element);
}

// A token of 0 means no variable: the value is left as it stands and the host is not asked.
void refresh(const Host& host, ModuleVar& var) {
    if (var.token != 0) host.lookup(var);
}

// The system loader trusts the file it maps: a module cut short crashes it
// (a bus error as it touches a page past the end). Our own bounds-checked
// readers see the file first.
ErrorOr<std::string> checkModuleFile(const std::string& path) {
    // The bytes checked here are the bytes returned, and they are the ones handed to loadLibrary.
    std::string b = TRY(readModuleBytes(path));
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(b.data()),
                                              b.size());
    std::string why;
    switch (binary::moduleFormatOf(bytes)) {
    case binary::ModuleFormat::Elf:
        if (ErrorOr<binary::ElfFile> elf = binary::readElf(bytes); elf.isError())
            why = "malformed ELF file: " + elf.error().message;
        else
            why = whyNotLoadableHere(FileFormat::Elf, elf.value().machine);
        break;
    case binary::ModuleFormat::Pe:
        if (ErrorOr<binary::PeFile> pe = binary::readPe(bytes); pe.isError())
            why = "malformed PE file: " + pe.error().message;
        else
            why = whyNotLoadableHere(FileFormat::Pe, pe.value().machine);
        break;
    case binary::ModuleFormat::Neither: // changed since its start was read
        why = "neither an ELF nor a PE file";
        break;
    }
    if (why.empty()) return b;
    return Error{quotedName(path) + ": not a loadable module (" + why + ")"};
}

} // namespace

// y goes in the high 16 bits and x in the low 16, each cut to 16 bits. For example, x 5 and y 3
// give 0x00030005, and x -1 gives 0xFFFF in the low half.
std::uint32_t mousePosition(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(y) & 0xFFFF) << 16 |
           (static_cast<std::uint32_t>(x) & 0xFFFF);
}

// The box is half-open: box.x is inside, but box.x + box.w is not, so a zero width or height
// contains nothing.
bool MouseArea::contains(std::int32_t x, std::int32_t y) const {
    // 64-bit sums: a box near the end of the 32-bit range must not wrap.
    return x >= box.x && std::int64_t{x} < std::int64_t{box.x} + box.w && y >= box.y &&
           std::int64_t{y} < std::int64_t{box.y} + box.h;
}

// The limit is checked before the file, and the file before the loader. The page is marked before
// loading so a loader crash names this module, and services are filled in before init runs. A bind
// error destroys the session while installed_ is false, so only the unload runs.
ErrorOr<std::unique_ptr<GaugeSession>> GaugeSession::open(Host& host, const std::string& path,
                                                          SessionOptions options) {
    if (options.textBufferBytes > kMaxTextBufferBytes)
        return Error{"text buffer of " + std::to_string(options.textBufferBytes) +
                     " bytes is over the limit of " + std::to_string(kMaxTextBufferBytes)};
    const std::string bytes = TRY(checkModuleFile(path));
    watchModule(path, options.slot);
    // The lambda confines the ModuleCall to the loader call, so the step is restored before TRY
    // can return.
    ErrorOr<Platform::Library> loaded = [&] {
        const ModuleCall marked(Step::Load);
        return platform().loadLibrary(path, bytes, options.loadFrom);
    }();
    const Platform::Library library = TRY(loaded);
    std::unique_ptr<GaugeSession> session(new GaugeSession(host, path, library, options));
    session->markReading();
    if (ErrorOr<void> bound = session->bind(); bound.isError())
        return Error{quotedName(path) + ": " + bound.error().message};

    session->imports_->services.pointer = host.services();
    if (session->module_->init) {
        const ModuleCall marked(Step::Init);
        session->module_->init();
    }
    // Set before the services, so the destructor will kill and deinit from here on.
    session->installed_ = true;
    session->service(PreInstall);
    session->service(PreInitialise);
    session->readMouseRects();
    return session;
}

GaugeSession::GaugeSession(Host& host, std::string path, Platform::Library library,
                           SessionOptions options)
    : host_(host), path_(std::move(path)), library_(library), options_(options) {}

GaugeSession::~GaugeSession() {
    // An abandoned module is never called again, nor unloaded: its
    // destructors are its code too.
    if (abandoned_) return;
    markReading();
    if (installed_) {
        // PreKill goes out first unless it was already sent, so deinit follows a kill.
        if (!killed_) kill();
        if (module_->deinit) {
            const ModuleCall marked(Step::Deinit);
            module_->deinit();
        }
    }
    // Should the loader keep the file mapped, the records must not point at
    // buffers or a table that are gone.
    for (auto& [element, buffer] : textBuffers_) {
        // The text fields are cleared so the record holds no pointer into a buffer freed with this
        // session.
        StringElement& text = as<StringElement>(const_cast<Element&>(*element));
        text.text = nullptr;
        text.textSize = 0;
    }
    if (imports_) imports_->services.pointer = nullptr;
    const ModuleCall marked(Step::Unload);
    platform().unloadLibrary(library_);
}

void GaugeSession::markReading() const {
    watchModule(path_, options_.slot);
}

void GaugeSession::abandon() {
    abandoned_ = true;
}

// Both records are checked before any module code is called: the id, a single gauge (gauges[0] set
// and gauges[1] null) and the services import id. header_ is set only when every check passes.
ErrorOr<void> GaugeSession::bind() {
    module_ = static_cast<GaugeModule*>(platform().findData(library_, "Linkage"));
    if (!module_) return Error{"no Linkage record"};
    imports_ = static_cast<ImportTable*>(platform().findData(library_, "ImportTable"));
    if (!imports_) return Error{"no ImportTable record"};
    if (module_->id != kModuleId)
        return Error{"Linkage has id " + std::to_string(module_->id) + ", not " +
                     std::to_string(kModuleId)};
    if (!module_->gauges[0]) return Error{"Linkage lists no gauge"};
    if (module_->gauges[1]) return Error{"Linkage lists more than one gauge"};
    if (imports_->services.id != kServicesImportId)
        return Error{"ImportTable entry 1 has id " + std::to_string(imports_->services.id) +
                     ", not " + std::to_string(kServicesImportId)};
    header_ = module_->gauges[0];
    return {};
}

std::optional<std::string> GaugeSession::gaugeName() const {
    if (!header_->name) return std::nullopt;
    return std::string(header_->name);
}

// At most kMaxMouseRects entries are read. mouseEntries_ counts each entry read, including an end
// marker or an unknown entry, so mouseList spans exactly those. For example, two child areas and
// an end give 3 entries and two areas. Only the first non-null tooltip is kept.
void GaugeSession::readMouseRects() {
    markStep(Step::MouseList);
    const MouseRect* rects = header_->mouseRects;
    if (!rects) return;
    for (std::size_t i = 0; i < kMaxMouseRects; ++i) {
        const MouseRect& rect = rects[i];
        mouseEntries_ = i + 1;
        switch (rect.kind) {
        case MouseRectKind::EndOfList:
            return;
        case MouseRectKind::Tooltip:
            if (!tooltip_ && rect.target.tooltip) tooltip_ = rect.target.tooltip;
            break;
        case MouseRectKind::Child:
            areas_.push_back({rect.box, rect.cursor, rect.mouseFlags, rect.target.function, i});
            break;
        case MouseRectKind::Parent:
        case MouseRectKind::EndOfParent:
            break;
        default:
            errors_.push_back("mouse list entry " + std::to_string(i) + " has unknown kind " +
                              std::to_string(static_cast<std::uint32_t>(rect.kind)));
            return;
        }
    }
    errors_.push_back("mouse list has no end within " + std::to_string(kMaxMouseRects) +
                      " entries");
}

std::span<const MouseRect> GaugeSession::mouseList() const {
    if (!header_->mouseRects) return {};
    return {header_->mouseRects, mouseEntries_};
}

// killed_ is tracked whether or not a handler exists, so the destructor never sends PreKill twice.
// A later PreInitialise makes a kill needed again.
void GaugeSession::service(std::uint32_t code) {
    markReading();
    if (header_->serviceHandler) {
        const ModuleCall marked(Step::Service, code);
        header_->serviceHandler(header_, code, 0);
    }
    if (code == PreKill) killed_ = true;
    if (code == PreInitialise) killed_ = false; // a new life, to be killed before unload
}

void GaugeSession::kill() {
    service(PreKill);
}

// elements_ is rebuilt from scratch after PreUpdate and PreDraw. Each element is recorded, then
// its sources are refreshed before its callbacks run, so callbacks see this frame's values.
// frames_ counts the frame even when the walk reports a fault.
void GaugeSession::frame() {
    service(PreUpdate);
    service(PreDraw);
    elements_.clear();
    markStep(Step::Walk, 0);
    const std::optional<std::string> fault = walkElementTree(
        rootElement(*header_),
        [this](const ElementVisit& visit) {
            // This index is what the page shows if reading this element's record faults.
            markStep(Step::Walk, static_cast<std::uint32_t>(visit.index));
            elements_.push_back({visit.element, visit.parent, visit.depth, NoResult{}});
            refreshSources(*visit.element);
            runCallbacks(elements_.back(), visit.index);
        },
        describe);
    markStep(Step::Records);
    if (fault) errors_.push_back(*fault);
    ++frames_;
}

void GaugeSession::refreshSources(Element& element) {
    switch (element.kind) {
    case ElementKind::StaticImage:
        break;
    case ElementKind::Needle:
        refresh(host_, as<Needle>(element).sourceVar);
        break;
    case ElementKind::StringElement:
        for (ModuleVar& var : as<StringElement>(element).sourceVars)
            refresh(host_, var);
        break;
    case ElementKind::Slider:
        refresh(host_, as<Slider>(element).sourceVarX);
        refresh(host_, as<Slider>(element).sourceVarY);
        break;
    case ElementKind::Icon:
        refresh(host_, as<Icon>(element).sourceVar);
        break;
    case ElementKind::MovingImage:
        refresh(host_, as<MovingImage>(element).sourceVarX);
        refresh(host_, as<MovingImage>(element).sourceVarY);
        break;
    case ElementKind::Sprite:
        refresh(host_, as<Sprite>(element).sourceVarX);
        refresh(host_, as<Sprite>(element).sourceVarY);
        refresh(host_, as<Sprite>(element).sourceVarRot);
        break;
    }
}

// Each callback falls back to its own source value, and they run in X, Y, rotation order. An
// unknown kind adds an error and leaves the NoResult set in frame.
void GaugeSession::runCallbacks(ElementState& state, std::size_t index) {
    Element& element = *state.element;
    switch (element.kind) {
    case ElementKind::StaticImage:
        break;
    case ElementKind::Needle: {
        Needle& needle = as<Needle>(element);
        state.result = ValueResult{call(needle.callback, element, needle.sourceVar.value, index)};
        break;
    }
    case ElementKind::StringElement:
        state.result = runTextCallback(as<StringElement>(element), index);
        break;
    case ElementKind::Slider: {
        Slider& slider = as<Slider>(element);
        const double x =
            call(slider.callbackX, element, slider.sourceVarX.value, index, Callback::X);
        state.result = OffsetResult{
            x, call(slider.callbackY, element, slider.sourceVarY.value, index, Callback::Y)};
        break;
    }
    case ElementKind::Icon: {
        Icon& icon = as<Icon>(element);
        state.result = ValueResult{call(icon.callback, element, icon.sourceVar.value, index)};
        break;
    }
    case ElementKind::MovingImage: {
        MovingImage& image = as<MovingImage>(element);
        const double x = call(image.callbackX, element, image.sourceVarX.value, index, Callback::X);
        state.result = OffsetResult{
            x, call(image.callbackY, element, image.sourceVarY.value, index, Callback::Y)};
        break;
    }
    case ElementKind::Sprite: {
        Sprite& sprite = as<Sprite>(element);
        const double x =
            call(sprite.callbackX, element, sprite.sourceVarX.value, index, Callback::X);
        const double y =
            call(sprite.callbackY, element, sprite.sourceVarY.value, index, Callback::Y);
        state.result = SpriteResult{x, y,
                                    call(sprite.callbackRot, element, sprite.sourceVarRot.value,
                                         index, Callback::Rotation)};
        break;
    }
    default:
        errors_.push_back(describe(element, index) + ": unknown kind " +
                          std::to_string(static_cast<std::uint32_t>(element.kind)));
        break;
    }
}

// With textBufferBytes 0 there is no buffer and the text is empty. Otherwise each element keeps
// one buffer across frames, keyed by its base record, and it is reset before each call. The text
// runs to the first NUL or the whole buffer. For example, size 8 and a callback writing "12345678"
// give that text plus a no-NUL error.
TextResult GaugeSession::runTextCallback(StringElement& text, std::size_t index) {
    const std::uint32_t size = options_.textBufferBytes;
    if (size == 0) {
        text.text = nullptr;
        text.textSize = 0;
        return {call(text.callback, text.base, text.sourceVars[0].value, index), {}};
    }
    std::unique_ptr<TextBuffer>& buffer = textBuffers_[&text.base];
    if (!buffer) buffer = std::make_unique<TextBuffer>(size);
    buffer->reset();
    text.text = buffer->data();
    text.textSize = size;
    const double value = call(text.callback, text.base, text.sourceVars[0].value, index);

    if (!buffer->guardsIntact())
        errors_.push_back(describe(text.base, index) + ": text written outside its " +
                          std::to_string(size) + "-byte buffer");
    const char* begin = buffer->data();
    const auto* nul = static_cast<const char*>(std::memchr(begin, '\0', size));
    const char* end = nul ? nul : begin + size;
    if (!nul)
        errors_.push_back(describe(text.base, index) + ": text has no NUL within its " +
                          std::to_string(size) + "-byte buffer");
    // The one copy of the text: the renderer and the reports read it here.
    return {value, std::string(begin, end)};
}

// Areas keep mouse list order, so where boxes overlap the earliest entry wins.
const MouseArea* GaugeSession::areaAt(std::int32_t x, std::int32_t y) const {
    for (const MouseArea& area : areas_)
        if (area.contains(x, y)) return &area;
    return nullptr;
}

// Returns the number of module calls made: 0 without a function, else 1.
int GaugeSession::callArea(const MouseArea& area, std::int32_t x, std::int32_t y,
                           std::uint32_t action) {
    if (!area.function) {
        errors_.push_back("mouse list entry " + std::to_string(area.listIndex) +
                          " has no function");
        return 0;
    }
    markReading();
    const ModuleCall marked(Step::Mouse, static_cast<std::uint32_t>(area.listIndex));
    area.function(mousePosition(x, y), action);
    return 1;
}

int GaugeSession::click(std::int32_t x, std::int32_t y) {
    const MouseArea* area = areaAt(x, y);
    return area ? click(*area, x, y) : 0;
}

int GaugeSession::hold(std::int32_t x, std::int32_t y, std::uint32_t repeats) {
    const MouseArea* area = areaAt(x, y);
    return area ? hold(*area, x, y, repeats) : 0;
}

int GaugeSession::click(const MouseArea& area, std::int32_t x, std::int32_t y) {
    // An area lacking kMouseLeftSingle ignores clicks.
    if (!(area.flags & kMouseLeftSingle)) return 0;
    return callArea(area, x, y, kMouseLeftSingle);
}

int GaugeSession::hold(const MouseArea& area, std::int32_t x, std::int32_t y,
                       std::uint32_t repeats) {
    // Without kMouseLeftRepeat, a hold is one click. Otherwise the first call is a single click
    // and the rest are repeats: repeats 3 gives single, repeat, repeat and returns 3, while
    // repeats 0 calls nothing.
    if (!(area.flags & kMouseLeftRepeat)) return click(area, x, y);
    int calls = 0;
    for (std::uint32_t i = 0; i < repeats; ++i) {
        calls += callArea(area, x, y, i == 0 ? kMouseLeftSingle : kMouseLeftRepeat);
        if (calls == 0) break; // no function: one report is enough
    }
    return calls;
}

} // namespace k729::core
