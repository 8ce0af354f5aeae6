// Module code runs in a child process that the bench watches. A module is
// code the designer is still writing: when it crashes, loops forever or ends
// the process, the failure is the module's, and the bench says which module,
// at which step and what happened, instead of dying with it.
//
// The child does the command's whole work and leaves marks in a page of
// memory it shares with its parent: which module, which step, and whether
// the module's own code is running. The parent waits for the child and reads
// the page: a signal, a call that does not return within the time limit (the
// parent kills the child) or an exit in the middle of a call is a failure.
// Nothing ever runs on in a process a module has damaged.
//
// A panel's commands go on without the failed gauge: the work runs again in
// a new child that knows the failures so far and shows the failed gauge as a
// placeholder from the frame it failed in. The bench is deterministic, so
// every frame before that one is drawn again exactly as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "k729base/error.h"
#include "k729base/whole_range.h"

namespace k729::core {

// What the process was doing with a module when it was last marked.
enum class Step : std::uint8_t {
    None,      // no module yet
    Load,      // the system loader maps the file and runs its constructors
    Init,      // the module's init routine
    Service,   // a service code; detail: the code
    Walk,      // the host reads the element records; detail: the element
    Callback,  // an element's callback; detail: the element, which callback
    MouseList, // the host reads the mouse list
    Mouse,     // a mouse function; detail: the list entry
    Deinit,    // the module's deinit routine
    Unload,    // the loader runs its destructors and unmaps it
    Records,   // the host reads the records the module left (drawing, reports)
};

// Which of an element's callbacks.
enum class Callback : std::uint8_t { Value, X, Y, Rotation };

// A call into a module's code, marked for the watcher while it lasts: the
// time limit runs only while one is open. When it returns, the step marked
// before it is marked again. Without a watcher each mark is a test of one
// pointer.
class ModuleCall {
public:
    explicit ModuleCall(Step step, std::uint32_t detail = 0);
    // An element's callback: its index in the walk and its kind.
    ModuleCall(std::uint32_t element, std::uint32_t kind, Callback which);
    ~ModuleCall();
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

private:
    void enter();

    Step before_ = Step::None;
    std::uint32_t beforeDetail_ = 0;
};

// Marks a step of the host's own reading of a module's records (no module
// code runs in it, so no time limit).
void markStep(Step step, std::uint32_t detail = 0);
// The module the process drives from now on, and its gauge's place in the
// panel (-1: a module alone).
void watchModule(const std::string& path, int slot);
// The host's own code from now on, in no module (a crash is the bench's).
void watchHost();
// The panel's frame being stepped (or the number of frames, once they are
// done): where the work run again drops a gauge that failed.
void watchFrame(std::uint32_t frame);
// A staging path to remove should the child end without removing it.
void watchStaging(const char* path, bool held);

struct ModuleFailure {
    int slot = -1; // the gauge's index in its panel; -1: a module alone
    // The panel's frame it failed in (the number of frames: after the last);
    // none before the first, or for a module alone.
    std::optional<std::uint32_t> frame;
    std::string module; // its path, as the session opened it
    std::string step;   // "element 3 (needle), its callback"
    std::string what;   // "killed by SIGSEGV (segmentation fault)"
    // "MODULE: STEP: WHAT", then " in frame N" if it has one.
    std::string describe() const;
};

// Milliseconds a single call into a module may take.
inline constexpr WholeRange kCallLimitRange{10, 3600000};
inline constexpr std::uint32_t kDefaultCallLimitMs = 2000;

struct WatchOptions {
    std::uint32_t callLimitMs = kDefaultCallLimitMs;
    // A panel command: a failure of one of its gauges runs the work again
    // with that gauge failed. Otherwise any failure ends the command.
    bool goOn = false;
    // Told each failure before the work runs again.
    std::function<void(const ModuleFailure&)> onFailure;
};

// The work, given the failures so far (each with its slot and frame); it
// returns an exit status.
using WatchedWork = std::function<int(const std::vector<ModuleFailure>& failed)>;

// Runs `work` in a watched child process and returns the exit status it
// returned, or the failure that ended it (for a panel command: one that no
// run again can get past, such as a crash outside any gauge). Where the
// platform cannot run a child, `work` runs here, unwatched.
ErrorOr<int> runWatched(const WatchOptions& options, const WatchedWork& work);

} // namespace k729::core
