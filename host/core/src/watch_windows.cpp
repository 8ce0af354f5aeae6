// The watched child of the Windows build: the same program started again with
// the same command line, which finds the page through its environment and
// does the work itself.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <vector>

#include "k729core/module_watch.h"
#include "k729core/text_encoding.h"
#include "watch_page.h"

namespace k729::core {
namespace {

// Names the page's mapping in the child's environment.
constexpr wchar_t kPageVariable[] = L"K729_WATCH_PAGE";

std::string hex(DWORD code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// Exception codes a process ends with when nothing handled the exception.
const char* exceptionName(DWORD code) {
    switch (code) {
    case 0xC0000005:
        return "access violation";
    case 0xC000001D:
        return "illegal instruction";
    case 0xC0000094:
        return "integer division by zero";
    case 0xC00000FD:
        return "stack overflow";
    case 0xC0000409:
        return "stack buffer overrun";
    case 0x80000003:
        return "breakpoint";
    default:
        return nullptr;
    }
}

// The child ends at once with the exception's code: no dialog, no debugger
// started, nothing more run in a process the module has damaged.
LONG WINAPI endWithTheException(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The page a parent handed this process, if any.
WatchPage* pageFromParent() {
    wchar_t name[64];
    const DWORD n = GetEnvironmentVariableW(kPageVariable, name, 64);
    if (n == 0 || n >= 64) return nullptr;
    SetEnvironmentVariableW(kPageVariable, nullptr); // not for the modules, nor their children
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (!mapping) return nullptr;
    return static_cast<WatchPage*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(WatchPage)));
}

struct Ending {
    bool failed = false;
    int status = 0;
    ModuleFailure failure;
};

Ending waitFor(HANDLE child, WatchPage& page, std::uint32_t limitMs) {
    const DWORD tick = std::clamp<DWORD>(limitMs / 4, 5, 100);
    std::uint32_t seen = page.sequence.load();
    ULONGLONG seenAt = GetTickCount64();
    while (WaitForSingleObject(child, tick) == WAIT_TIMEOUT) {
        const std::uint32_t sequence = page.sequence.load();
        const ULONGLONG now = GetTickCount64();
        if (sequence != seen || !page.inCall.load()) {
            seen = sequence;
            seenAt = now;
        } else if (now - seenAt >= limitMs) {
            TerminateProcess(child, 1);
            WaitForSingleObject(child, INFINITE);
            return {true, 0,
                    failureOf(page, "did not return within " + std::to_string(limitMs) + " ms")};
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(child, &code);
    if (const char* name = exceptionName(code))
        return {true, 0, failureOf(page, "ended by exception " + hex(code) + " (" + name + ")")};
    if (page.inCall.load())
        return {true, 0,
                failureOf(page, "ended the process with exit status " + std::to_string(code))};
    return {false, static_cast<int>(code), {}};
}

} // namespace

ErrorOr<int> runWatched(const WatchOptions& options, const WatchedWork& work) {
    if (WatchPage* page = pageFromParent()) {
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
        SetUnhandledExceptionFilter(endWithTheException);
        attachWatchPage(page);
        return work({});
    }
    static unsigned tries = 0;
    const std::wstring name = L"Local\\k729-watch-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++tries);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(WatchPage), name.c_str());
    void* view =
        mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(WatchPage)) : nullptr;
    if (!view) {
        if (mapping) CloseHandle(mapping);
        return work({});
    }
    auto* page = new (view) WatchPage{};

    std::vector<wchar_t> program(32768);
    const DWORD length =
        GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    std::wstring commandLine = GetCommandLineW();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    SetEnvironmentVariableW(kPageVariable, name.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL started = length > 0 && length < program.size() &&
                         CreateProcessW(program.data(), commandLine.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kPageVariable, nullptr);
    if (!started) {
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return work({});
    }
    CloseHandle(process.hThread);
    const Ending ending = waitFor(process.hProcess, *page, options.callLimitMs);
    CloseHandle(process.hProcess);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    if (!ending.failed) return ending.status;
    // The Windows build runs no panels: any failure ends the command.
    return Error{ending.failure.describe()};
}

} // namespace k729::core
