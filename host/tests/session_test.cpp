// Sessions on the modules made for these tests: opening and refusing, the
// element walk and its results, mouse areas, text buffers, faults.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
#endif

#include "k729base/quoted.h"
#include "k729core/element_tree.h"
#include "k729core/module_file.h"
#include "k729core/platform.h"
#include "k729core/session.h"
#include "test_support.h"

namespace k729::core {
namespace {

using test::testModulePath;

std::unique_ptr<GaugeSession> openOrFail(Host& host, const std::string& path,
                                         SessionOptions options = {}) {
    ErrorOr<std::unique_ptr<GaugeSession>> session = GaugeSession::open(host, path, options);
    if (session.isError()) {
        ADD_FAILURE() << session.error().message;
        return nullptr;
    }
    return session.release();
}

TEST(OpenSession, SaysWhichBuildAndMachineAModuleIsFor) {
#if defined(_WIN32)
    const FileFormat other = FileFormat::Elf, here = FileFormat::Pe;
    const std::uint16_t thisMachine = 0x014C, riscV = 0x5064;
    const char* otherBuild = "an ELF module loads only in the Linux build";
#else
    const FileFormat other = FileFormat::Pe, here = FileFormat::Elf;
    const std::uint16_t thisMachine = sizeof(void*) == 8 ? 62 : 3, riscV = 243;
    const char* otherBuild = "a PE module loads only in the Windows build";
#endif
    const struct {
        FileFormat format;
        std::uint16_t machine;
        std::string why; // empty: it loads
    } cases[] = {
        {here, thisMachine, ""},
        {other, 0x014C, otherBuild},
        {here, riscV, "a module for RISC-V; this gaugehost loads modules for "},
        {here, 9999, "a module for machine 9999; "},
    };
    for (const auto& c : cases) {
        const std::string why = whyNotLoadableHere(c.format, c.machine);
        if (c.why.empty())
            EXPECT_EQ(why, "") << c.machine;
        else
            EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
}

#if !defined(_WIN32)
// A file of `bytes` zeros that takes no room on the disk.
std::string sparseFile(const std::string& name, std::uintmax_t bytes) {
    const std::string path = test::temporaryFile(name, "");
    std::filesystem::resize_file(path, bytes);
    return path;
}
#endif

TEST(OpenSession, RefusesWhatIsNotAModuleWithAClearError) {
    const std::string gen2 = test::gaugePath("QT_K729_Gen2Btn");
    std::vector<std::pair<std::string, std::string>> cases = {
        {test::binFolder() + "/no-such-module.gau", "cannot open the file"},
        {test::binFolder(), "not a file (a folder)"},
        // Cut anywhere, a module is refused before the system loader maps it.
        {test::truncatedCopy("cut-early.gau", gen2, 600), "not a loadable module (malformed"},
        {test::truncatedCopy("cut-4k.gau", gen2, 4096), "not a loadable module (malformed"},
        {test::truncatedCopy("cut-late.gau", gen2, std::filesystem::file_size(gen2) - 1),
         "not a loadable module (malformed"},
        {test::temporaryFile("text.gau", "not a module\n"),
         "not a module file (neither ELF nor PE)"},
        {test::temporaryFile("empty.gau", ""), "not a module file (neither ELF nor PE)"},
        {test::soundLibraryPath(), "no Linkage record"},
        {testModulePath("MalformedNoLinkage"), "no Linkage record"},
        {testModulePath("MalformedNoImportTable"), "no ImportTable record"},
        {testModulePath("MalformedBadId"), "Linkage has id 7, not 19"},
        {testModulePath("MalformedNoGauge"), "Linkage lists no gauge"},
        {testModulePath("MalformedTwoGauges"), "Linkage lists more than one gauge"},
        {testModulePath("MalformedImportId"), "ImportTable entry 1 has id 5, not 15"},
        {test::temporaryFile("stub.gau", "MZ" + std::string(200, '\0')),
         "not a loadable module (malformed PE file: "},
    };
#if !defined(_WIN32)
    cases.push_back({test::temporaryFifo("fifo.gau"), "not a file (a FIFO)"});
    // Told by its first bytes: not read whole, so not refused for its size.
    cases.push_back({sparseFile("huge.gau", kMaxModuleFileBytes + 1),
                     "not a module file (neither ELF nor PE)"});
    // A module built for another machine: said so, before the system
    // loader's "cannot open shared object file".
    std::ifstream in(gen2, std::ios::binary);
    std::string other{std::istreambuf_iterator<char>(in), {}};
    constexpr std::size_t kElfMachine = 18;
    other[kElfMachine] = char(243), other[kElfMachine + 1] = 0; // RISC-V
    cases.push_back(
        {test::temporaryFile("riscv.gau", other), "a module for RISC-V; this gaugehost"});
#endif
#if defined(__linux__)
    // A program, which the system loader refuses to load as a library: its
    // words name the file given, not the copy that was loaded.
    cases.push_back({test::programPath(), quotedName(test::programPath()) +
                                              ": not a loadable module (" + test::programPath() +
                                              ": "});
#endif
    Host host;
    for (const auto& [path, expected] : cases) {
        ErrorOr<std::unique_ptr<GaugeSession>> session = GaugeSession::open(host, path);
        ASSERT_TRUE(session.isError()) << path;
        EXPECT_NE(session.error().message.find(expected), std::string::npos)
            << session.error().message;
        EXPECT_EQ(session.error().message.find('\n'), std::string::npos);
        EXPECT_EQ(session.error().message.find("/proc/self/fd"), std::string::npos)
            << session.error().message;
    }
    EXPECT_TRUE(host.problems().empty());
}

// The fixture with every kind (see fixtures/fixture_module.cpp).
class KindsSession : public ::testing::Test {
protected:
    void open(SessionOptions options = {}) {
        session = openOrFail(host, testModulePath("HostFixtureKinds"), options);
        ASSERT_TRUE(session);
    }
    void set(VarToken token, core::StoredValue value) { host.variables().set(token, value); }
    const core::ElementState& element(std::size_t index) const {
        return session->elements().at(index);
    }

    Host host;
    std::unique_ptr<GaugeSession> session;
};

TEST_F(KindsSession, WalksRootFirstThenEachChildListDepthFirst) {
    open();
    EXPECT_TRUE(session->elements().empty()); // no frame yet
    session->frame();
    const std::vector<std::pair<ElementKind, int>> expected = {
        {ElementKind::StaticImage, 0},   {ElementKind::Needle, 1}, {ElementKind::Slider, 2},
        {ElementKind::StringElement, 1}, {ElementKind::Icon, 1},   {ElementKind::MovingImage, 2},
        {ElementKind::Sprite, 2},
    };
    ASSERT_EQ(session->elements().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(element(i).element->kind, expected[i].first) << i;
        EXPECT_EQ(element(i).depth, expected[i].second) << i;
    }
    EXPECT_EQ(element(0).parent, nullptr);
    EXPECT_EQ(element(2).parent, element(1).element);
    EXPECT_EQ(element(6).parent, element(4).element);
    EXPECT_EQ(element(1).element->bitmapId, 11);
    EXPECT_EQ(element(1).element->position.y, 2);
    EXPECT_TRUE(session->errors().empty());
}

TEST_F(KindsSession, CallbackResultsPerKindFromFreshSources) {
    open();
    set(100, core::StoredValue::ofNumber(1.5));
    set(101, core::StoredValue::ofNumber(2));
    set(102, core::StoredValue::ofNumber(3));
    set(103, core::StoredValue::ofNumber(4));
    set(104, core::StoredValue::ofNumber(5));
    set(105, core::StoredValue::ofNumber(6));
    set(106, core::StoredValue::ofInteger(-7));
    set(107, core::StoredValue::ofNumber(8));
    set(108, core::StoredValue::ofNumber(-0.0));
    set(109, core::StoredValue::ofText("abc"));
    set(110, core::StoredValue::ofNumber(10));
    session->frame();

    // One result a kind: std::get fails the test on a result of another type.
    EXPECT_TRUE(std::holds_alternative<NoResult>(element(0).result));
    EXPECT_EQ(std::get<ValueResult>(element(1).result).value, 3.0); // needle: doubled
    const OffsetResult& slider = std::get<OffsetResult>(element(2).result);
    EXPECT_EQ(slider.x, 3.5); // slider: plus 0.5
    EXPECT_EQ(slider.y, 4.0); // no callback: the source itself
    const TextResult& label = std::get<TextResult>(element(3).result);
    EXPECT_EQ(label.value, 5.0); // label: its third source
    EXPECT_EQ(label.text, "T=2\xB0 abc");
    EXPECT_EQ(std::get<ValueResult>(element(4).result).value, 6.0); // icon without callback
    const OffsetResult& image = std::get<OffsetResult>(element(5).result);
    EXPECT_EQ(image.x, -7.0); // an integer token
    EXPECT_EQ(image.y, 42.0); // token 0 slot untouched
    const SpriteResult& sprite = std::get<SpriteResult>(element(6).result);
    EXPECT_EQ(sprite.x, 8.0);
    EXPECT_EQ(sprite.y, 0.0);
    EXPECT_TRUE(std::signbit(sprite.y));
    EXPECT_EQ(sprite.rot, 10.0);
    EXPECT_FALSE(element(1).element->drawFlags & HiddenFlag);
    EXPECT_EQ(element(1).element->drawFlags, kDeclaredDrawFlags | BrightFlag);
    EXPECT_EQ(element(0).element->drawFlags, kDeclaredDrawFlags);

    // Sources are refreshed before every frame's callbacks.
    set(100, core::StoredValue::ofNumber(-1));
    set(109, core::StoredValue::ofText("xyz"));
    session->frame();
    EXPECT_EQ(std::get<ValueResult>(element(1).result).value, -2.0);
    EXPECT_EQ(std::get<TextResult>(element(3).result).text, "T=2\xB0 xyz");
    EXPECT_EQ(session->frames(), 2u);
    EXPECT_TRUE(session->errors().empty());
    EXPECT_TRUE(host.problems().empty());
}

TEST_F(KindsSession, NamedVariableLivesFromInstallToKill) {
    open();
    ASSERT_NE(host.findNamedVariable("FIXTURE_VALUE"), nullptr);
    EXPECT_EQ(host.findNamedVariable("FIXTURE_VALUE")->read(), 7u);
    session->frame();
    EXPECT_EQ(host.findNamedVariable("FIXTURE_VALUE")->read(), 8u);
    session->kill();
    EXPECT_TRUE(session->killed());
    EXPECT_EQ(host.findNamedVariable("FIXTURE_VALUE"), nullptr);
}

TEST_F(KindsSession, EndingTheSessionKillsTheModule) {
    open();
    EXPECT_EQ(host.namedVariables().size(), 1u);
    session.reset();
    EXPECT_TRUE(host.namedVariables().empty());
}

TEST_F(KindsSession, MouseAreasAndTooltip) {
    open();
    EXPECT_EQ(session->tooltip(), "Fixture \xB0 tip");
    ASSERT_EQ(session->areas().size(), 4u);
    const MouseArea& b = session->areas()[1];
    EXPECT_EQ(b.box.x, 5);
    EXPECT_EQ(b.box.h, 10);
    EXPECT_EQ(b.cursor, kCursorStepUp);
    EXPECT_EQ(b.flags, kMouseLeftHeld);
    EXPECT_EQ(b.listIndex, 3u);
}

TEST_F(KindsSession, HitTestFirstMatchWithHalfOpenBoxes) {
    open();
    struct Case {
        std::int32_t x, y;
        int area; // index in areas(), -1 for none
    };
    const Case cases[] = {
        {0, 0, 0},   {9, 9, 0},    {5, 5, 0},    {10, 10, 1},
        {14, 14, 1}, {15, 14, -1}, {14, 15, -1}, {10, 0, -1},
        {-1, 0, -1}, {0, -1, -1},  {20, 0, 2},   {24, 4, 2},
        {25, 4, -1}, {24, 5, -1},  {30, 0, 3},   {INT32_MAX, INT32_MAX, -1},
    };
    for (const Case& c : cases) {
        const MouseArea* area = session->areaAt(c.x, c.y);
        int index = area ? static_cast<int>(area - session->areas().data()) : -1;
        EXPECT_EQ(index, c.area) << c.x << "," << c.y;
    }
}

TEST_F(KindsSession, ClickNeedsTheSingleFlagHoldRepeatsOnlyWithTheRepeatFlag) {
    open();
    struct Case {
        std::int32_t x, y;
        int clickCalls, holdCalls;
        KeyEventId event;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 1},   // single only: a hold is one press
        {12, 12, 1, 3, 2}, // single and repeat
        {20, 0, 0, 3, 3},  // repeat only
        {30, 0, 0, 0, 4},  // no flags
        {50, 50, 0, 0, 0}, // outside every area
    };
    for (const Case& c : cases) {
        std::size_t before = host.keyEvents().size();
        EXPECT_EQ(session->click(c.x, c.y), c.clickCalls) << c.x << "," << c.y;
        EXPECT_EQ(session->hold(c.x, c.y, 3), c.holdCalls) << c.x << "," << c.y;
        std::vector<KeyEvent> sent(host.keyEvents().begin() + before, host.keyEvents().end());
        EXPECT_EQ(sent, std::vector<KeyEvent>(c.clickCalls + c.holdCalls, KeyEvent{c.event, 0}))
            << c.x << "," << c.y;
    }
    EXPECT_EQ(mousePosition(3, 5), 0x00050003u);
    EXPECT_EQ(mousePosition(-1, 0x12345), 0x2345FFFFu);
}

TEST_F(KindsSession, SmallTextBuffersCutTheTextWithoutOverrun) {
    const std::string full = "T=0\xB0 -";
    for (std::uint32_t size = 1; size <= full.size() + 2; ++size) {
        open({.textBufferBytes = size});
        session->frame();
        EXPECT_EQ(test::textOf(element(3)), full.substr(0, size - 1)) << size;
        EXPECT_EQ(as<StringElement>(*element(3).element).textSize, size);
        EXPECT_TRUE(session->errors().empty()) << size << ": " << session->errors().front();
        session.reset();
    }
}

TEST_F(KindsSession, ZeroTextBufferHandsANullBuffer) {
    open({.textBufferBytes = 0});
    session->frame();
    const StringElement& label = as<StringElement>(*element(3).element);
    EXPECT_EQ(label.text, nullptr);
    EXPECT_EQ(label.textSize, 0u);
    EXPECT_EQ(test::textOf(element(3)), "");
    EXPECT_TRUE(session->errors().empty());
}

TEST(OpenSession, RefusesATextBufferOverTheLimit) {
    Host host;
    ErrorOr<std::unique_ptr<GaugeSession>> session = GaugeSession::open(
        host, testModulePath("HostFixtureKinds"), {.textBufferBytes = kMaxTextBufferBytes + 1});
    EXPECT_TRUE(session.isError());
}

// A rebuild or a copy that writes over a loaded module in place must not
// change it under the session: cut short, the file the loader had mapped
// would end the process with SIGBUS at the module's next call.
TEST(OpenSession, AModuleOverwrittenInPlaceRunsOnAsLoaded) {
    const std::string copy =
        test::temporaryFile("overwritten.gau", test::contents(test::gaugePath("QT_K729_Gen2Btn")));
    Host host;
    ErrorOr<std::unique_ptr<GaugeSession>> session = GaugeSession::open(host, copy);
    ASSERT_FALSE(session.isError()) << session.error().message;
    // Where the system keeps a loaded module's file from being written, this fails.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << "no module";
    host.variables().set(kGenerator2, StoredValue::ofNumber(1));
    session.value()->frame();
    ASSERT_EQ(session.value()->elements().size(), 3u);
    EXPECT_EQ(test::valueOf(session.value()->elements()[1]), 1.0);
    EXPECT_EQ(test::textOf(session.value()->elements()[2]).substr(0, 4), "GEN2");
}

#if !defined(_WIN32)
// The copy a module is loaded from cannot be made whole (a size limit, a
// full memory): said so, and nothing is loaded.
TEST(OpenSession, ACopyThatCannotBeMadeIsSaid) {
    const std::string module = test::gaugePath("QT_K729_Gen2Btn");
    Host host;
    ErrorOr<std::unique_ptr<GaugeSession>> session = [&] {
        const test::FileSizeLimit limit(4096);
        return GaugeSession::open(host, module);
    }();
    ASSERT_TRUE(session.isError());
    EXPECT_EQ(session.error().message,
              quotedName(module) + ": cannot make a copy to load (" + std::strerror(EFBIG) + ")");
}

// A module loaded from its own file (as a fuzzer does) works as the copy
// does; a bare name is a file of the working folder, never one the system
// loader would find in its own folders.
TEST(OpenSession, LoadsTheFileItselfWithoutSearching) {
    Host host;
    std::unique_ptr<GaugeSession> session = openOrFail(host, testModulePath("HostFixtureKinds"),
                                                       {.loadFrom = Platform::LoadFrom::File});
    ASSERT_TRUE(session);
    session->frame();
    EXPECT_EQ(session->gaugeName(), "HostFixtureKinds");
    EXPECT_EQ(session->elements().size(), 7u);
    session.reset();

    ErrorOr<Platform::Library> system =
        platform().loadLibrary("libc.so.6", {}, Platform::LoadFrom::File);
    if (!system.isError()) platform().unloadLibrary(system.value());
    ASSERT_TRUE(system.isError());
    EXPECT_EQ(system.error().message.rfind("\"libc.so.6\": not a loadable module (libc.so.6: ", 0),
              0u)
        << system.error().message;
}

// A module the loader keeps loaded after its last unload (one marked never
// to be unloaded) keeps the name it was loaded under: the next module is
// loaded as itself, not taken for the one kept.
TEST(OpenSession, AModuleTheLoaderKeepsIsNotTakenForTheNextOne) {
    Host host;
    for (const char* name :
         {"HostFixtureKept", "HostFixtureKinds", "HostFixtureKept", "HostFixtureCycle"}) {
        std::unique_ptr<GaugeSession> session = openOrFail(host, testModulePath(name));
        ASSERT_TRUE(session);
        EXPECT_EQ(session->gaugeName(), name);
    }
}
#endif

// A module of records only, each optional part left out: it opens, draws
// nothing and closes without a fault.
TEST(OpenSession, AModuleWithNothingButItsRecordsRuns) {
    Host host;
    std::unique_ptr<GaugeSession> session = openOrFail(host, testModulePath("MalformedBare"));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->gaugeName(), std::nullopt);
    EXPECT_EQ(session->tooltip(), std::nullopt);
    EXPECT_TRUE(session->areas().empty());
    EXPECT_TRUE(session->mouseList().empty());
    session->frame();
    EXPECT_TRUE(session->elements().empty());
    EXPECT_EQ(session->click(0, 0), 0);
    EXPECT_TRUE(session->errors().empty());
    session.reset();
    EXPECT_TRUE(host.problems().empty());
}

// Records the host cannot use are reported once each, and what can be used
// still works.
TEST(OddRecords, AreReportedAndTheRestRuns) {
    Host host;
    std::unique_ptr<GaugeSession> session = openOrFail(host, testModulePath("HostFixtureOdd"));
    ASSERT_TRUE(session);
    // The list is read up to the entry of no known kind.
    EXPECT_EQ(session->errors(), std::vector<std::string>{"mouse list entry 6 has unknown kind 9"});
    EXPECT_EQ(session->tooltip(), "first");
    ASSERT_EQ(session->areas().size(), 1u);
    // A click area without a function: no call, one report however long it is held.
    EXPECT_EQ(session->click(1, 1), 0);
    EXPECT_EQ(session->hold(1, 1, 5), 0);
    session->frame();
    ASSERT_EQ(session->elements().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<NoResult>(session->elements()[1].result));
    EXPECT_EQ(session->errors(), (std::vector<std::string>{
                                     "mouse list entry 6 has unknown kind 9",
                                     "mouse list entry 2 has no function",
                                     "mouse list entry 2 has no function",
                                     "element 1 (unknown): unknown kind 9",
                                 }));
    EXPECT_TRUE(host.keyEvents().empty());

    std::unique_ptr<GaugeSession> endless = openOrFail(host, testModulePath("HostFixtureEndless"));
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->errors(),
              std::vector<std::string>{"mouse list has no end within 1024 entries"});
    EXPECT_EQ(endless->mouseList().size(), kMaxMouseRects);
}

TEST(FaultySession, OverrunsMissingNulsAndUnexpectedCallsAreReported) {
    for (std::uint32_t size : {1u, 8u, 512u}) {
        Host host;
        std::unique_ptr<GaugeSession> session =
            openOrFail(host, testModulePath("HostFixtureFaulty"), {.textBufferBytes = size});
        ASSERT_TRUE(session);
        ASSERT_EQ(host.problems().size(), 1u);
        EXPECT_EQ(host.problems()[0].entry, 47u);

        session->frame();
        const std::string bytes = std::to_string(size) + "-byte buffer";
        EXPECT_EQ(session->errors(),
                  (std::vector<std::string>{
                      "element 0 (StringElement): text written outside its " + bytes,
                      "element 0 (StringElement): text has no NUL within its " + bytes,
                      "element 1 (StringElement): text has no NUL within its " + bytes,
                  }));
        // What was in the buffer, no more.
        EXPECT_EQ(test::textOf(session->elements()[0]), std::string(size, 'x'));
        EXPECT_EQ(test::textOf(session->elements()[1]), std::string(size, 'y'));
    }
}

TEST(BrokenTree, CycleAndDepthStopTheWalkWithAnError) {
    struct Case {
        const char* module;
        std::size_t walked;
        std::string error;
    };
    const Case cases[] = {
        {"HostFixtureCycle", 3,
         "element tree has a cycle: the child list of element 2 (StaticImage) leads back to an "
         "element above it"},
        {"HostFixtureDeep", kMaxElementDepth + 1, "element tree deeper than 32 levels"},
    };
    for (const Case& c : cases) {
        Host host;
        std::unique_ptr<GaugeSession> session = openOrFail(host, testModulePath(c.module));
        ASSERT_TRUE(session);
        session->frame();
        EXPECT_EQ(session->elements().size(), c.walked) << c.module;
        EXPECT_EQ(session->errors(), std::vector<std::string>{c.error}) << c.module;
    }
}

// The walk over trees a corrupt module may hold: one too large to draw and
// a child list without its end stop it with the fault; no root, no walk.
TEST(BrokenTree, TooManyElementsOrAChildListWithoutEndStopTheWalk) {
    // Root, 5 children, 1000 grandchildren each: 5006 elements.
    std::vector<Element> elements(1 + 5 + 5 * 1000);
    std::vector<std::vector<Element*>> lists(6);
    for (std::size_t i = 0; i < 5; ++i) {
        lists[0].push_back(&elements[1 + i]);
        for (std::size_t k = 0; k < 1000; ++k)
            lists[1 + i].push_back(&elements[6 + i * 1000 + k]);
    }
    for (std::size_t i = 0; i < 6; ++i) {
        lists[i].push_back(nullptr);
        elements[i].children = lists[i].data();
    }
    std::size_t visited = 0;
    auto count = [&](const ElementVisit&) { ++visited; };
    EXPECT_EQ(walkElementTree(&elements[0], count),
              "element tree has more than " + std::to_string(kMaxElementsPerFrame) + " elements");
    EXPECT_EQ(visited, kMaxElementsPerFrame);

    // The root's list holds kMaxChildren elements and no null after them.
    std::vector<Element*> endless(kMaxChildren, &elements[1]);
    elements[1].children = nullptr;
    elements[0].children = endless.data();
    visited = 0;
    EXPECT_EQ(walkElementTree(&elements[0], count),
              "the child list of element 0 has no end within " + std::to_string(kMaxChildren) +
                  " entries");
    EXPECT_EQ(visited, 1 + kMaxChildren);
    EXPECT_EQ(childCount(elements[0]), kMaxChildren);
    EXPECT_EQ(childCount(elements[1]), 0u);

    visited = 0;
    EXPECT_EQ(walkElementTree(rootElement(GaugeHeader{}), count), std::nullopt);
    EXPECT_EQ(visited, 0u);
    EXPECT_EQ(knownKind(ElementKind::Sprite), ElementKind::Sprite);
    EXPECT_EQ(knownKind(static_cast<ElementKind>(7)), std::nullopt);
}

} // namespace
} // namespace k729::core
