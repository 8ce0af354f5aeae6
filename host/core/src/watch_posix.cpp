// The watched child of the POSIX builds: a fork of the bench, which goes on
// from where runWatched was called as if it had called the work itself.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>

#include "k729core/module_watch.h"
#include "watch_page.h"

namespace k729::core {

// Used by the parent to delete files that a dead child left staged.
void removeStaged(const char* path); // platform_posix.cpp

namespace {

// Signals that the parent takes while it waits and passes on to the child. A child that dies by
// one of them counts as interrupted, not failed.
constexpr int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};

// Uses the monotonic clock, so changes of the wall clock cannot stretch or shorten the hang timer.
std::int64_t nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// Builds text such as "SIGSEGV (segmentation fault)", lowering the first letter of the
// description; it falls back to "signal N" when no abbreviation is known.
std::string signalText(int signal) {
    const char* abbrev = sigabbrev_np(signal);
    const char* description = sigdescr_np(signal);
    std::string text = abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
    if (description) {
        std::string lower = description;
        if (!lower.empty()) lower[0] = static_cast<char>(std::tolower(lower[0]));
        text += " (" + lower + ")";
    }
    return text;
}

// How the child ended.
struct Ending {
    // Returned means the child exited outside any module call. Failed covers a death in a call, an
    // unforwarded signal, a kill for hanging, or a lost child. Interrupted means a forwarded
    // signal killed it.
    enum class Kind { Returned, Failed, Interrupted } kind;
    int status = 0; // Returned: the exit status; Interrupted: the signal
    ModuleFailure failure;
};

class Watcher {
public:
    // `waited` holds the signals runWatched blocked before the fork, so sigtimedwait can take them
    // here one at a time.
    Watcher(pid_t child, WatchPage& page, std::uint32_t limitMs, const sigset_t& waited)
        : child_(child), page_(page), limitMs_(limitMs), waited_(waited) {}

    Ending wait() {
        // Polls at a quarter of the limit, kept within 5..100 ms: a 1000 ms limit polls every 100
        // ms, and a 12 ms limit polls every 5 ms.
        const long tickMs = std::clamp<long>(limitMs_ / 4, 5, 100);
        for (;;) {
            const timespec tick{0, tickMs * 1000000};
            siginfo_t info;
            const int signal = sigtimedwait(&waited_, &info, &tick);
            // A negative result is a tick with no signal; the child is checked then too, not only
            // on SIGCHLD.
            if (signal == SIGCHLD || signal < 0) {
                if (std::optional<Ending> ended = reap(WNOHANG)) return *ended;
            }
            // The child gets the same signal; waiting goes on until it dies, and reap then reports
            // the ending.
            if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) kill(child_, signal);
            if (hung()) {
                kill(child_, SIGKILL);
                // With flags 0, reap always returns an ending. The child may exit on its own just
                // before the kill, so only a Failed ending gets the time-limit text instead of
                // "killed by SIGKILL".
                Ending ending = *reap(0);
                if (ending.kind == Ending::Kind::Failed)
                    ending.failure = failureOf(page_, "did not return within " +
                                                          std::to_string(limitMs_) + " ms");
                return ending;
            }
        }
    }

private:
    // A call still open, with the number it had a time limit ago.
    bool hung() {
        // The timer restarts whenever the number moves or no call is open. With a 500 ms limit,
        // number 7 open at t=1000 and still 7 and open at t=1500 counts as hung.
        const std::uint32_t sequence = page_.sequence.load();
        const std::int64_t now = nowMs();
        if (sequence != seenSequence_ || !page_.inCall.load()) {
            seenSequence_ = sequence;
            seenAt_ = now;
            return false;
        }
        return now - seenAt_ >= limitMs_;
    }

    // Retries when a signal interrupts waitpid. With WNOHANG and the child still running, waitpid
    // returns 0 and reap gives nullopt.
    std::optional<Ending> reap(int flags) {
        int status = 0;
        pid_t pid;
        do
            pid = waitpid(child_, &status, flags);
        while (pid < 0 && errno == EINTR);
        if (pid == 0) return std::nullopt;
        if (pid < 0) return Ending{Ending::Kind::Failed, 0, failureOf(page_, "was lost")};
        // Read after the child has ended, so this is its last state. An exit during a module call
        // is a failure even with status 0.
        const bool inCall = page_.inCall.load();
        if (WIFEXITED(status)) {
            const int code = WEXITSTATUS(status);
            if (!inCall) return Ending{Ending::Kind::Returned, code, {}};
            return Ending{
                Ending::Kind::Failed, 0,
                failureOf(page_, "ended the process with exit status " + std::to_string(code))};
        }
        const int signal = WTERMSIG(status);
        for (int forwarded : kForwarded)
            if (signal == forwarded) return Ending{Ending::Kind::Interrupted, signal, {}};
        return Ending{Ending::Kind::Failed, 0, failureOf(page_, "killed by " + signalText(signal))};
    }

    pid_t child_;
    WatchPage& page_;
    // Signed 64-bit, like the difference of two nowMs values it is compared with.
    std::int64_t limitMs_;
    sigset_t waited_;
    std::uint32_t seenSequence_ = 0;
    // Starts timing when the Watcher is built, before the first poll.
    std::int64_t seenAt_ = nowMs();
};

// The parent deletes any staging the child still marked as in use when it ended.
void removeLeftStagings(WatchPage& page) {
    for (WatchPage::Staging& s : page.stagings)
        if (s.used.load()) removeStaged(s.path);
}

} // namespace

// Both processes return from this call: the parent with the child's exit status or an error, the
// forked child with the work's own result. After a failure it may fork again and hand the child
// the list of earlier failures.
ErrorOr<int> runWatched(const WatchOptions& options, const WatchedWork& work) {
    void* mapped =
        mmap(nullptr, sizeof(WatchPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Without shared memory the work runs unwatched in this process.
    if (mapped == MAP_FAILED) return work({});
    auto* page = static_cast<WatchPage*>(mapped);

    std::vector<ModuleFailure> failed;
    for (;;) {
        // The mapping is reused across attempts, so each child starts from a freshly built page.
        new (page) WatchPage{};
        // Whatever is buffered would be written twice, by both processes.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        sigset_t waited, before;
        sigemptyset(&waited);
        sigaddset(&waited, SIGCHLD);
        for (int signal : kForwarded)
            sigaddset(&waited, signal);
        // Blocked before the fork, so a SIGCHLD or forwarded signal that arrives before the
        // Watcher waits stays pending instead of taking its default action.
        sigprocmask(SIG_BLOCK, &waited, &before);
        const pid_t parent = getpid();
        const pid_t child = fork();
        // Fork failed: the work runs here, still given the failures so far.
        if (child < 0) {
            sigprocmask(SIG_SETMASK, &before, nullptr);
            return work(failed);
        }
        if (child == 0) {
            // The work must not outlive a bench that was killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died before prctl took effect, the child has been re-parented and
            // quits.
            if (getppid() != parent) _exit(1);
            // Restores the old mask, so the work sees signals as usual.
            sigprocmask(SIG_SETMASK, &before, nullptr);
            attachWatchPage(page);
            return work(failed);
        }
        const Ending ending = Watcher(child, *page, options.callLimitMs, waited).wait();
        // The parent unblocks only after its child has ended.
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (ending.kind == Ending::Kind::Returned) {
            munmap(page, sizeof(WatchPage));
            return ending.status;
        }
        removeLeftStagings(*page);
        if (ending.kind == Ending::Kind::Interrupted) {
            // Ended as the child was: by the same signal.
            signal(ending.status, SIG_DFL);
            raise(ending.status);
            _exit(128 + ending.status);
        }
        const ModuleFailure& failure = ending.failure;
        // The same failure again would come again forever: the work makes no
        // progress. (A view's gauge may fail anew once its module is rebuilt.)
        const bool again = options.goOn && failure.slot >= 0 &&
                           std::none_of(failed.begin(), failed.end(), [&](const ModuleFailure& f) {
                               // A failure is known when its slot, frame, step and text all match
                               // an earlier one.
                               return f.slot == failure.slot && f.frame == failure.frame &&
                                      f.step == failure.step && f.what == failure.what;
                           });
        // Stops when goOn is off, the failure has no slot (negative), or the failure repeats.
        if (!again) {
            munmap(page, sizeof(WatchPage));
            return Error{failure.describe()};
        }
        if (options.onFailure) options.onFailure(failure);
        // Kept so the next child gets it; the loop then forks again.
        failed.push_back(failure);
    }
}

} // namespace k729::core
