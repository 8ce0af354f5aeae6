/*
 * Records where the host currently is in a module's life, so that a failure can later be described
 * from the WatchPage alone. It keeps which module and slot, which step, which element or callback,
 * and the frame number. ModuleCall is a scope guard: it saves the step in force, marks the new
 * one, then bumps sequence and sets inCall. Its destructor clears inCall, bumps sequence again and
 * puts the saved step back, so a nested call unwinds to the step around it. stepText and failureOf
 * turn a page back into text, and ModuleFailure::describe builds the final message.
 */
#include "k729core/module_watch.h"

#include <algorithm>
#include <cstring>

#include "k729/element.h"
#include "k729/service.h"
#include "k729base/quoted.h"
#include "k729core/element_tree.h"
#include "watch_page.h"

namespace k729::core {
namespace {

// Null until attachWatchPage; each public writer checks it first and does nothing while it is
// null.
WatchPage* page = nullptr;

// Null for any code not listed, which stepText then shows as a bare number.
const char* serviceName(std::uint32_t code) {
    switch (code) {
    case PreInstall:
        return "pre-install";
    case PreInitialise:
        return "pre-initialise";
    case PreUpdate:
        return "pre-update";
    case PreDraw:
        return "pre-draw";
    case PreKill:
        return "pre-kill";
    default:
        return nullptr;
    }
}

// A value outside the enum falls through to the generic phrase after the switch.
const char* callbackName(std::uint32_t which) {
    switch (static_cast<Callback>(which)) {
    case Callback::Value:
        return "its callback";
    case Callback::X:
        return "its X callback";
    case Callback::Y:
        return "its Y callback";
    case Callback::Rotation:
        return "its rotation callback";
    }
    return "a callback";
}

// Each field is stored on its own, with no ordering among them. which and kind stay 0 for every
// step but Callback.
void mark(Step step, std::uint32_t detail, std::uint32_t which = 0, std::uint32_t kind = 0) {
    page->step.store(step, std::memory_order_relaxed);
    page->detail.store(detail, std::memory_order_relaxed);
    page->which.store(which, std::memory_order_relaxed);
    page->kind.store(kind, std::memory_order_relaxed);
}

} // namespace

WatchPage* watchPage() {
    return page;
}

void attachWatchPage(WatchPage* attached) {
    page = attached;
}

// which and kind are not saved, so the destructor's restore writes them as 0.
ModuleCall::ModuleCall(Step step, std::uint32_t detail) {
    if (!page) return;
    before_ = page->step.load(std::memory_order_relaxed);
    beforeDetail_ = page->detail.load(std::memory_order_relaxed);
    mark(step, detail);
    enter();
}

// The element index goes into detail, the Callback into which and the element kind into kind.
ModuleCall::ModuleCall(std::uint32_t element, std::uint32_t kind, Callback which) {
    if (!page) return;
    before_ = page->step.load(std::memory_order_relaxed);
    beforeDetail_ = page->detail.load(std::memory_order_relaxed);
    mark(Step::Callback, element, static_cast<std::uint32_t>(which), kind);
    enter();
}

// The release store orders the marks made above before inCall reads true to any acquiring reader.
void ModuleCall::enter() {
    page->sequence.fetch_add(1, std::memory_order_relaxed);
    page->inCall.store(true, std::memory_order_release);
}

// Clears inCall before restoring the step, the reverse of the order on entry.
ModuleCall::~ModuleCall() {
    if (!page) return;
    page->inCall.store(false, std::memory_order_relaxed);
    page->sequence.fetch_add(1, std::memory_order_relaxed);
    mark(before_, beforeDetail_);
}

void markStep(Step step, std::uint32_t detail) {
    if (page) mark(step, detail);
}

// The copy is cut to kPathBytes - 1 bytes and always NUL-terminated; if kPathBytes were 256, a
// 300-byte path would keep its first 255 bytes.
void watchModule(const std::string& path, int slot) {
    if (!page) return;
    const std::size_t n = std::min(path.size(), WatchPage::kPathBytes - 1);
    std::memcpy(page->module, path.data(), n);
    page->module[n] = '\0';
    page->slot.store(slot, std::memory_order_relaxed);
    mark(Step::Records, 0);
}

// An empty module is what describe takes to mean the host's own code.
void watchHost() {
    if (!page) return;
    page->module[0] = '\0';
    page->slot.store(-1, std::memory_order_relaxed);
    mark(Step::None, 0);
}

void watchFrame(std::uint32_t frame) {
    if (page) page->frame.store(frame, std::memory_order_relaxed);
}

// A hold takes the first free slot, and a release frees the first used slot whose text equals
// path. With every slot used, or no match, nothing changes.
void watchStaging(const char* path, bool held) {
    if (!page) return;
    for (WatchPage::Staging& s : page->stagings) {
        if (held && !s.used.load()) {
            const std::size_t n = std::min(std::strlen(path), WatchPage::kPathBytes - 1);
            std::memcpy(s.path, path, n);
            s.path[n] = '\0';
            s.used.store(true);
            return;
        }
        if (!held && s.used.load() && std::strcmp(s.path, path) == 0) {
            s.used.store(false);
            return;
        }
    }
}

// detail is an element index for Walk and Callback, a service code for Service and an entry index
// for Mouse. For example, Callback with detail 3 and which Y gives "element 3 (<kind>), its Y
// callback".
std::string stepText(const WatchPage& p) {
    const std::uint32_t detail = p.detail.load();
    const std::string element = "element " + std::to_string(detail);
    switch (p.step.load()) {
    case Step::None:
        return "";
    case Step::Load:
        return "loading it";
    case Step::Init:
        return "its init routine";
    case Step::Service: {
        const char* name = serviceName(detail);
        return "service code " + std::to_string(detail) +
               (name ? std::string(" (") + name + ")" : "");
    }
    case Step::Walk:
        return "reading the record of " + element;
    case Step::Callback:
        return element + " (" + kindName(static_cast<ElementKind>(p.kind.load())) + "), " +
               callbackName(p.which.load());
    case Step::MouseList:
        return "reading its mouse list";
    case Step::Mouse:
        return "the function of mouse list entry " + std::to_string(detail);
    case Step::Deinit:
        return "its deinit routine";
    case Step::Unload:
        return "unloading it";
    case Step::Records:
        return "reading its records";
    }
    return "";
}

// frame stays unset when the page holds kNoFrame. strnlen bounds module even if it lacks a NUL.
ModuleFailure failureOf(const WatchPage& p, std::string what) {
    ModuleFailure f;
    f.slot = p.slot.load();
    if (const std::uint32_t frame = p.frame.load(); frame != WatchPage::kNoFrame) f.frame = frame;
    f.module.assign(p.module, strnlen(p.module, WatchPage::kPathBytes));
    f.step = stepText(p);
    f.what = std::move(what);
    return f;
}

// For example, step "loading it", what "crashed" and frame 12 give "<quoted name>: loading it:
// crashed in frame 12".
std::string ModuleFailure::describe() const {
    const std::string in = frame ? " in frame " + std::to_string(*frame) : "";
    if (module.empty()) return "the bench itself " + what + in + " (in no module's code)";
    return quotedName(module) + ": " + (step.empty() ? "" : step + ": ") + what + in;
}

} // namespace k729::core
