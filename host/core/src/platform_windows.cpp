// Modules as Windows DLLs, through the system loader. Paths and environment
// values are UTF-8 on the host's side and UTF-16 towards the system.
#include "k729core/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <vector>

#include "k729base/quoted.h"
#include "k729core/text_encoding.h"

namespace k729::core {
namespace {

// Only the numeric code reaches messages; no text for the code is looked up.
std::string systemError(DWORD code) {
    return "Windows error " + std::to_string(code);
}

// The process's Platform on Windows. Text going to the system is converted from UTF-8 to UTF-16,
// and text coming back is converted to UTF-8.
class WindowsPlatform final : public Platform {
public:
    // The bytes and the load source are ignored, and the DLL is always loaded from path itself. A
    // path that is missing, a folder or unreadable is reported as a read error before the loader
    // is asked.
    ErrorOr<Library> loadLibrary(const std::string& path, std::string_view, LoadFrom) override {
        std::wstring wide = utf8ToWide(path);
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return Error{quotedName(path) + ": cannot read the file (" +
                         systemError(GetLastError()) + ")"};
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return Error{quotedName(path) + ": cannot read the file (not a file)"};
        // The file is opened only to prove it can be read, then closed at once. FILE_SHARE_READ
        // makes this open fail while another handle has it open for writing.
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return Error{quotedName(path) + ": cannot read the file (" +
                         systemError(GetLastError()) + ")"};
        CloseHandle(file);
        // A bare name would send the loader searching its own folders.
        if (path.find_first_of("/\\:") == std::string::npos) wide = L".\\" + wide;
        // No dialog boxes for a file the loader refuses.
        UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        HMODULE library = LoadLibraryW(wide.c_str());
        // Read at once, before SetErrorMode runs again.
        DWORD error = GetLastError();
        SetErrorMode(previous);
        if (!library)
            return Error{quotedName(path) + ": not a loadable module (" + systemError(error) + ")"};
        return static_cast<Library>(library);
    }

    void* findData(Library library, const char* name) override {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
    }

    void unloadLibrary(Library library) override {
        if (library) FreeLibrary(static_cast<HMODULE>(library));
    }

    // n equal to the buffer size means the name was cut short, so "." is used. For an executable
    // at a drive's root, such as C:\app.exe, the folder comes out as C: with no separator.
    std::string executableFolder() override {
        std::vector<wchar_t> path(32768);
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0 || n >= path.size()) return ".";
        std::string folder = wideToUtf8({path.data(), n});
        std::size_t slash = folder.find_last_of("\\/");
        return slash == std::string::npos ? "." : folder.substr(0, slash);
    }

    char folderSeparator() const override { return '\\'; }
    char pathListSeparator() const override { return ';'; }

    std::optional<std::string> environment(const char* name) override {
        std::wstring wideName = utf8ToWide(name);
        // Asked with no buffer, the call returns the size needed including the terminator, and 0
        // for an unset variable. The second call returns the count copied without the terminator:
        // for "abc", 4 and then 3.
        DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
        if (n == 0) return std::nullopt;
        std::vector<wchar_t> value(n);
        n = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
        return wideToUtf8({value.data(), n});
    }

    // A null value deletes the variable, while an empty string sets it empty.
    void setEnvironment(const char* name, const std::optional<std::string>& value) override {
        std::wstring wideName = utf8ToWide(name);
        if (value)
            SetEnvironmentVariableW(wideName.c_str(), utf8ToWide(*value).c_str());
        else
            SetEnvironmentVariableW(wideName.c_str(), nullptr);
    }

    // Folders are refused from their attributes before opening. The share flags let others write,
    // rename or delete the file during the read.
    ErrorOr<std::string> readRegularFile(const std::string& path, std::size_t maxBytes,
                                         Read amount) override {
        if (path.empty()) return Error{"\"\" names no file"};
        auto failed = [&](const std::string& why) { return Error{quotedName(path) + ": " + why}; };
        const std::wstring wide = utf8ToWide(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return failed("cannot open the file (" + systemError(GetLastError()) + ")");
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return failed("not a file (a folder)");
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return failed("cannot open the file (" + systemError(GetLastError()) + ")");
        std::string bytes, why;
        // A console, device or pipe is refused before any read, so the loop never waits on one.
        if (GetFileType(file) != FILE_TYPE_DISK) why = "not a file (a device or pipe)";
        char chunk[65536];
        // Read::Start asks for at most what is left of maxBytes and stops at 0. The whole read
        // asks for full chunks, so anything past maxBytes becomes an error. For example, with
        // maxBytes 100 and a 150-byte file, Start returns 100 bytes, while the whole read fails
        // with "larger than 100 bytes".
        while (why.empty()) {
            // The start: no more than is wanted. The whole: a byte past the
            // most shows a larger file.
            const std::size_t want = amount == Read::Start
                                         ? std::min(sizeof chunk, maxBytes - bytes.size())
                                         : sizeof chunk;
            if (want == 0) break;
            DWORD n = 0;
            if (!ReadFile(file, chunk, static_cast<DWORD>(want), &n, nullptr)) {
                why = "cannot read the file (" + systemError(GetLastError()) + ")";
                break;
            }
            if (n == 0) break;
            // The room is checked before appending, so bytes never exceeds maxBytes.
            if (n > maxBytes - bytes.size())
                why = "larger than " + std::to_string(maxBytes) + " bytes";
            else
                bytes.append(chunk, n);
        }
        CloseHandle(file);
        if (!why.empty()) return failed(why);
        return bytes;
    }

    ErrorOr<void> writeNewFile(const std::string& path, std::string_view bytes) override {
        const std::wstring wide = utf8ToWide(path);
        // CREATE_NEW fails if the file exists, and share mode 0 keeps others out while it is
        // written.
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return Error{systemError(GetLastError())};
        std::string why;
        while (!bytes.empty()) {
            DWORD n = 0;
            // Chunks of at most 1 MiB keep each size within a DWORD. A write reporting 0 bytes
            // counts as a failure, so the loop cannot spin.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
            if (!WriteFile(file, bytes.data(), chunk, &n, nullptr) || n == 0) {
                why = systemError(GetLastError());
                break;
            }
            bytes.remove_prefix(n);
        }
        if (!CloseHandle(file) && why.empty()) why = systemError(GetLastError());
        if (why.empty()) return {};
        // A failed write or close deletes the partial file; the first error is the one returned.
        DeleteFileW(wide.c_str());
        return Error{why};
    }

    long processId() override { return static_cast<long>(GetCurrentProcessId()); }

    bool processRunning(long pid) override {
        if (pid <= 0) return false;
        HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
        // Access denied means the process exists but may not be queried, so it counts as running.
        if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
        DWORD code = 0;
        const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
        CloseHandle(process);
        return running;
    }

    // The Windows build has no command that stages output (render, run and
    // demo are Linux-only), so there is nothing for a console event to clean.
    bool guardStaging(const std::string&) override { return true; }
    // Empty, like guardStaging, which has nothing to guard here.
    void releaseStaging(const std::string&) override {}
    void holdStagingSignals(bool) override {}
};

} // namespace

// Built on first call and shared for the rest of the process.
Platform& platform() {
    static WindowsPlatform instance;
    return instance;
}

} // namespace k729::core
