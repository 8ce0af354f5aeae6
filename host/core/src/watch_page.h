// The page a watched child shares with its parent (k729core/module_watch.h).
// The child writes it as it goes; the parent reads it while it waits and
// after the child has ended. Plain data and lock-free atomics only: it lives
// in memory mapped into both processes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "k729core/module_watch.h"

namespace k729::core {

struct WatchPage {
    static constexpr std::size_t kPathBytes = 4096;
    static constexpr int kStagings = 8;
    static constexpr std::uint32_t kNoFrame = 0xFFFFFFFF;

    // Bumped as each call into a module starts and as it returns: a call
    // still open with the same number a time limit later has hung.
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<bool> inCall{false};
    std::atomic<Step> step{Step::None};
    std::atomic<std::uint32_t> detail{0};
    std::atomic<std::uint32_t> which{0};
    std::atomic<std::uint32_t> kind{0}; // the element's kind, for a callback
    std::atomic<std::int32_t> slot{-1};
    std::atomic<std::uint32_t> frame{kNoFrame};
    char module[kPathBytes] = {};
    struct Staging {
        std::atomic<bool> used{false};
        char path[kPathBytes] = {};
    } stagings[kStagings];
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free && std::atomic<Step>::is_always_lock_free);

// The page of this process, if a parent watches it.
WatchPage* watchPage();
void attachWatchPage(WatchPage* page);

// What the page says the child was doing: "element 3 (needle), its callback".
std::string stepText(const WatchPage& page);
// The failure of a child that ended while the page says `step`.
ModuleFailure failureOf(const WatchPage& page, std::string what);

} // namespace k729::core
