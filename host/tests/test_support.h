// Where the tests find the built modules and programs, and how they run the
// real gaugehost binary.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "k729core/element_results.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace k729::test {

std::string binFolder();
std::string gaugePath(std::string_view gauge);     // a real gauge in bin/
std::string testModulePath(std::string_view name); // a module of these tests
std::string programPath();                         // gaugehost
std::string soundLibraryPath();                    // the complete stand-in

// A file in a fresh temporary folder of this process, with these contents.
std::string temporaryFile(std::string_view name, std::string_view contents);

// A temporary copy of the first `bytes` bytes of a file: a module cut short.
std::string truncatedCopy(std::string_view name, const std::string& of, std::size_t bytes);

// The names of the entries of a folder, and the whole of a file.
std::set<std::string> filesIn(const std::filesystem::path& folder);
std::string contents(const std::filesystem::path& path);

#if !defined(_WIN32)
// A FIFO in the temporary folder: a reader that opens it waits for a writer.
std::string temporaryFifo(std::string_view name);

// While it lives, no file this process writes may grow past `bytes`, as a
// full disk stops it: a write past the limit fails with EFBIG (SIGXFSZ is
// ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*handler_)(int) = nullptr;
};
#endif

struct ProgramResult {
    int status;
    std::string out; // carriage returns removed
    std::string err;
};

// Runs gaugehost with these arguments and waits for it.
ProgramResult runGaugehost(const std::vector<std::string>& arguments);

// A Needle's, Icon's or StringElement's value; fails the test for another result.
double valueOf(const core::ElementState& state);
// A StringElement's text; fails the test for another result.
std::string textOf(const core::ElementState& state);

} // namespace k729::test
