// The loader stand-in that modules built as ELF libraries use to bind the
// sound library: where it looks, which names it takes as they stand, and the
// Windows meaning of its reference counts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "k729/win_loader.h"

namespace {

// Two fixture libraries: LoaderBeside sits beside this test program,
// LoaderOnPath only in this folder, found when PATH names it.
constexpr const char kPathFolder[] = K729_LOADER_PATH_FOLDER;

// PATH as a case sets it (unset for nullopt), restored afterwards.
class ScopedPath {
public:
    // Saves PATH before setting it for the case, so the destructor puts back what the process had;
    // nullopt unsets PATH rather than setting it to an empty string.
    explicit ScopedPath(const std::optional<std::string>& path) {
        if (const char* old = std::getenv("PATH")) saved_ = old;
        if (path)
            setenv("PATH", path->c_str(), 1);
        else
            unsetenv("PATH");
    }
    // Runs at the end of each loop iteration, so every case starts from the process's own PATH and
    // not the one the previous case set.
    ~ScopedPath() {
        if (saved_)
            setenv("PATH", saved_->c_str(), 1);
        else
            unsetenv("PATH");
    }
    // Not copyable: a copy would restore PATH when it was destroyed, while the original's scope
    // still counted on the case's value.
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    // Left empty when PATH was unset at construction, so an unset PATH is restored as unset, not
    // as an empty string.
    std::optional<std::string> saved_;
};

// Calls the fixture's exported function by its C name. A failed lookup answers 0, which fails the
// comparison with 729 instead of calling through a null pointer.
int answerOf(HMODULE library) {
    FARPROC entry = GetProcAddress(library, "loaderFixtureAnswer");
    if (!entry) return 0;
    return static_cast<int>(entry()); // FARPROC has this entry's own type
}

// Each case loads by bare name and frees once. The module must then be gone, so a load that took
// two references would fail here.
TEST(LoadLibrary, LooksBesideTheProgramThenInEachFolderOfPath) {
    const std::string folder = kPathFolder;
    // One slash and PATH_MAX letters, longer than any path the system accepts, so the search must
    // skip that entry rather than stop at it.
    const std::string tooLong = "/" + std::string(PATH_MAX, 'd');
    struct Case {
        const char* what;
        std::optional<std::string> path;
        const char* name;
        bool found;
    };
    // In "::" the two colons bound three empty entries. The cases check that empty entries,
    // whether leading or trailing, neither find LoaderOnPath nor end the search before a later
    // folder.
    const Case cases[] = {
        {"beside the program, PATH unset", std::nullopt, "LoaderBeside", true},
        {"beside the program before PATH", "/nonexistent", "LoaderBeside", true},
        {"PATH unset", std::nullopt, "LoaderOnPath", false},
        {"PATH empty", "", "LoaderOnPath", false},
        {"PATH of empty entries", "::", "LoaderOnPath", false},
        {"not in PATH's folders", "/nonexistent:/", "LoaderOnPath", false},
        {"the only folder", folder, "LoaderOnPath", true},
        {"after a folder without it", "/nonexistent:" + folder, "LoaderOnPath", true},
        {"after empty entries", "::" + folder, "LoaderOnPath", true},
        {"before an empty last entry", folder + ":", "LoaderOnPath", true},
        {"after an entry too long for a path", tooLong + ":" + folder, "LoaderOnPath", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedPath path(c.path);
        HMODULE library = LoadLibraryA(c.name);
        EXPECT_EQ(library != nullptr, c.found);
        if (!library) continue;
        EXPECT_EQ(answerOf(library), 729);
        EXPECT_TRUE(FreeLibrary(library));
        // GetModuleHandleA takes no reference, as CountsReferencesAsWindowsDoes checks, so null
        // here means the single FreeLibrary brought the count to zero.
        EXPECT_EQ(GetModuleHandleA(c.name), nullptr) << "the one reference was released";
    }
}

TEST(LoadLibrary, TakesANameWithAFolderOrASuffixAsItStands) {
    // An empty PATH, so LoaderOnPath can be found only through the folder in its name.
    ScopedPath path(std::string{});
    const std::string inFolder = std::string(kPathFolder) + "/LoaderOnPath";
    const std::string tooLong(PATH_MAX, 'n');
    struct Case {
        const char* what;
        const char* name;
        bool found;
    };
    // A name that already has a suffix gets no .so added, so LoaderBeside.dll is looked for as
    // written and is expected not to be found.
    const Case cases[] = {
        {"a folder and no suffix: the suffix is added", inFolder.c_str(), true},
        {"a suffix: none is added", "LoaderBeside.so", true},
        {"a suffix of another platform: none is added", "LoaderBeside.dll", false},
        {"a name too long for a path", tooLong.c_str(), false},
        {"no name", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HMODULE library = LoadLibraryA(c.name);
        EXPECT_EQ(library != nullptr, c.found);
        if (library) {
            EXPECT_TRUE(FreeLibrary(library));
        }
    }
}

TEST(LoadLibrary, CountsReferencesAsWindowsDoes) {
    ScopedPath path(std::string{});
    // Checked first, so a reference left over from an earlier test would show up here rather than
    // skew the counts below.
    EXPECT_EQ(GetModuleHandleA("LoaderBeside"), nullptr) << "not loaded yet";
    HMODULE first = LoadLibraryA("LoaderBeside");
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryA("LoaderBeside"); // already loaded: one more reference
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetModuleHandleA("LoaderBeside"), first) << "takes no reference";
    // The name with .so and the name without it answer the same module.
    EXPECT_EQ(GetModuleHandleA("LoaderBeside.so"), first);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetModuleHandleA("LoaderBeside"), first) << "one reference is left";
    EXPECT_EQ(answerOf(first), 729);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleA("LoaderBeside"), nullptr);
}

TEST(LoadLibrary, NullOrUnknownArgumentsAnswerNothing) {
    const std::string tooLong(PATH_MAX, 'n');
    EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA(tooLong.c_str()), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "loaderFixtureAnswer"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    ScopedPath path(std::string{});
    HMODULE library = LoadLibraryA("LoaderBeside");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(GetProcAddress(library, nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(library, "noSuchEntry"), nullptr);
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
