// The live bench's model driven by synthetic input over the real modules:
// clicks and the command model, edits against the scenario's keyframes,
// playback and scrubbing, what the window lists, and reloads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "k729/aircraft.h"
#include "k729view/view_model.h"

namespace k729::view {
namespace {

namespace fs = std::filesystem;

// The battery and generator buttons side by side, the HSI below them.
constexpr const char* kPanel = "panel 400 300\n"
                               "gauge QT_K729_BattBtn.gau QT_K729_BattBtn 0 0 40 40\n"
                               "gauge QT_K729_Gen2Btn.gau QT_K729_Gen2Btn 50 0 40 40\n"
                               "gauge QT_ORV_HSI.gau QT_ORV_HSI 0 50 298 248\n";
constexpr std::int32_t kBatteryX = 20, kBatteryY = 20;

// A panel, its gauges and a model over them, with an optional scenario.
struct Bench {
    explicit Bench(const std::string& scenarioText = {}, std::string modules = K729_VIEW_TEST_BIN) {
        ErrorOr<panel::Panel> p = panel::parsePanel(kPanel, "test.panel");
        EXPECT_FALSE(p.isError()) << p.error().message;
        panel = p.release();
        if (!scenarioText.empty()) {
            ErrorOr<panel::Scenario> s = panel::parseScenario(scenarioText, "test.csv");
            EXPECT_FALSE(s.isError()) << s.error().message;
            scenario = std::make_unique<panel::Scenario>(s.release());
        }
        std::vector<std::string> warnings;
        ErrorOr<std::vector<panel::PlacedGauge>> g =
            panel::openGauges(host, panel, modules, warnings);
        EXPECT_FALSE(g.isError()) << g.error().message;
        gauges = g.release();
        model = std::make_unique<ViewModel>(host, panel, gauges, scenario.get(), modules);
    }
    double value(VarToken token) const { return host.variables().number(token); }

    core::Host host;
    panel::Panel panel;
    std::unique_ptr<panel::Scenario> scenario;
    std::vector<panel::PlacedGauge> gauges;
    std::unique_ptr<ViewModel> model;
};

TEST(ViewModel, AClickIsCarriedOutBeforeTheFrameIsDrawn) {
    Bench b;
    const panel::ActionDone done = b.model->press(kBatteryX, kBatteryY);
    ASSERT_NE(done.target.gauge, nullptr);
    EXPECT_EQ(done.target.gauge->place.name, "QT_K729_BattBtn");
    b.model->tick(1.0 / 60);
    EXPECT_EQ(b.value(kBattery), 1.0);
    ASSERT_EQ(b.model->keyLog().size(), 1u);
    const KeyLogEntry& entry = b.model->keyLog().front();
    EXPECT_EQ(entry.event.event, kBatteryToggle);
    ASSERT_NE(entry.result.rule, nullptr);
    EXPECT_EQ(entry.result.before, 0.0);
    EXPECT_EQ(entry.result.after, 1.0);

    // Holding the button does not click it again: its area does not repeat.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b.model->holdOn(kBatteryX, kBatteryY).calls, 0);
        b.model->tick(1.0 / 60);
    }
    EXPECT_EQ(b.value(kBattery), 1.0);
    // A press beside every gauge goes nowhere.
    EXPECT_EQ(b.model->press(45, 20).target.gauge, nullptr);
}

TEST(ViewModel, TheKeyLogKeepsTheLastSeconds) {
    Bench b;
    b.model->press(kBatteryX, kBatteryY);
    b.model->tick(1.0);
    ASSERT_EQ(b.model->keyLog().size(), 1u);
    b.model->tick(kKeyLogSeconds - 2);
    EXPECT_EQ(b.model->keyLog().size(), 1u);
    b.model->tick(3.0);
    EXPECT_TRUE(b.model->keyLog().empty());
}

// Token 61 ramps from 100 at 0 s to 200 at 1 s; a click on the battery at 0.3 s.
constexpr const char* kScenario = "fps,10\nduration,1.5\n"
                                  "set,0,61,100\nset,1,61,200\n"
                                  "discrete,575\nset,0,575,0\nset,1,575,1\n"
                                  "click,0.3,20,20\n";

TEST(ViewModel, PlaybackPlaysStepsAndScrubs) {
    Bench b(kScenario);
    ViewModel& m = *b.model;
    EXPECT_EQ(m.frameCount(), 16u);
    EXPECT_EQ(m.frame(), 0u);
    EXPECT_EQ(b.value(61), 100.0);

    m.tick(0.5); // paused: no frame passes
    EXPECT_EQ(m.frame(), 0u);
    m.play();
    m.tick(0.25);
    EXPECT_EQ(m.frame(), 2u);
    EXPECT_DOUBLE_EQ(b.value(61), 120.0);
    m.pause();
    m.stepFrame();
    EXPECT_EQ(m.frame(), 3u);
    EXPECT_EQ(b.value(kBattery), 1.0) << "the click of frame 3 happened";
    ASSERT_EQ(m.keyLog().size(), 1u);

    // Scrubbing back and forth passes over the click: it does not happen again.
    m.seek(1);
    m.seek(8);
    EXPECT_EQ(m.frame(), 8u);
    EXPECT_DOUBLE_EQ(b.value(61), 180.0);
    EXPECT_EQ(b.value(kBattery), 1.0);
    EXPECT_EQ(m.keyLog().size(), 1u);

    // Playing runs to the end and stops there; play again starts over.
    m.play();
    m.tick(10.0);
    EXPECT_FALSE(m.playing());
    EXPECT_EQ(m.frame(), 15u);
    EXPECT_EQ(b.value(kGenerator2), 1.0);
    m.seek(1000);
    EXPECT_EQ(m.frame(), 15u);
    m.play();
    EXPECT_EQ(m.frame(), 0u);
    EXPECT_TRUE(m.playing());
}

TEST(ViewModel, AnEditHoldsUntilTheScenariosNextKeyframe) {
    Bench b(kScenario);
    ViewModel& m = *b.model;
    m.seek(2);
    m.edit(61, core::StoredValue::ofNumber(5));
    m.edit(kGenerator2, core::StoredValue::ofNumber(1));
    m.tick(0.1);
    EXPECT_EQ(b.value(61), 5.0);
    EXPECT_TRUE(m.heldByHand(61));
    m.stepFrame();
    m.seek(9);
    EXPECT_EQ(b.value(61), 5.0) << "no keyframe between the edit and 0.9 s";
    EXPECT_EQ(m.shownValue(61), "5");
    EXPECT_TRUE(m.heldByHand(61));
    m.stepFrame(); // 1 s: the keyframes of both tokens
    EXPECT_EQ(b.value(61), 200.0);
    EXPECT_FALSE(m.heldByHand(61)) << "the keyframe took the token back";
    EXPECT_EQ(b.value(kGenerator2), 1.0);
    m.seek(12);
    EXPECT_EQ(b.value(61), 200.0);

    // A command after the edit takes over the token, as in a run.
    m.edit(kBattery, core::StoredValue::ofNumber(0.5));
    m.press(kBatteryX, kBatteryY);
    m.tick(0.01);
    EXPECT_EQ(b.value(kBattery), 1.0);
    EXPECT_EQ(m.shownValue(kBattery), "1");
    EXPECT_FALSE(m.heldByHand(kBattery)) << "the command holds it, not the hand";
}

TEST(ViewModel, ValuesShowAsTheyAreTyped) {
    Bench b;
    struct Case {
        VarToken token;
        core::StoredValue value;
        const char* shown;
    };
    EXPECT_EQ(b.model->shownValue(47), "text:") << "unset, an empty text";
    const Case cases[] = {
        {61, core::StoredValue::ofNumber(29.92), "29.92"},
        {24, core::StoredValue::ofInteger(0x1095), "int:4245"},
        {47, core::StoredValue::ofText("VOR 1"), "text:VOR 1"},
        {0, core::StoredValue::ofNumber(3), "0"},
    };
    for (const Case& c : cases) {
        b.model->edit(c.token, c.value);
        EXPECT_EQ(b.model->shownValue(c.token), c.shown) << c.token;
    }
}

TEST(ViewModel, ListsTheTokensReadWithTheirRanges) {
    Bench b;
    b.model->tick(0.1);
    const std::vector<TokenInfo> tokens = b.model->tokens();
    auto find = [&](VarToken t) -> const TokenInfo* {
        for (const TokenInfo& info : tokens)
            if (info.token == t) return &info;
        return nullptr;
    };
    ASSERT_NE(find(kBattery), nullptr);
    EXPECT_FALSE(find(kBattery)->range.has_value());
    const TokenInfo* bearing = find(kGreenBearing);
    ASSERT_NE(bearing, nullptr);
    ASSERT_TRUE(bearing->range.has_value());
    EXPECT_EQ(bearing->range->low, 0.0);
    EXPECT_EQ(bearing->range->high, 359.0);
    EXPECT_EQ(find(0), nullptr);

    // Named from the one table of variables, with the gauges that read each.
    EXPECT_STREQ(find(kBattery)->name, "battery");
    EXPECT_STREQ(find(kBattery)->unit, "state");
    EXPECT_EQ(find(kBattery)->readers, std::vector<std::string>{"QT_K729_BattBtn"});
    EXPECT_STREQ(bearing->name, "green-bearing");
    EXPECT_EQ(bearing->readers, std::vector<std::string>{"QT_ORV_HSI"});

    const std::vector<ElementLine> elements = b.model->elements(0);
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements.front().depth, 0);
    EXPECT_EQ(elements.front().kind, "StaticImage");
    // The HSI's elements name their source variables.
    bool bearingRead = false;
    for (const ElementLine& e : b.model->elements(2))
        bearingRead |= std::find(e.reads.begin(), e.reads.end(), kGreenBearing) != e.reads.end();
    EXPECT_TRUE(bearingRead);
}

void copyModules(const fs::path& to) {
    for (const char* name : {"QT_K729_BattBtn.gau", "QT_K729_Gen2Btn.gau", "QT_ORV_HSI.gau"})
        fs::copy_file(fs::path(K729_VIEW_TEST_BIN) / name, to / name);
}

// Rewritten in place of the old file: a rebuilt module.
void replaceFile(const fs::path& path, const fs::path& from) {
    const fs::path staged = path.string() + ".new";
    fs::copy_file(from, staged, fs::copy_options::overwrite_existing);
    fs::rename(staged, path);
    // Some file systems stamp whole seconds.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
}

TEST(ViewModel, AChangedModuleIsReloadedKeepingTheValues) {
    const fs::path folder =
        fs::temp_directory_path() / ("k729-view-tests-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    copyModules(folder);
    {
        Bench b({}, folder.string());
        ViewModel& m = *b.model;
        m.press(kBatteryX, kBatteryY);
        m.tick(0.1);
        EXPECT_TRUE(m.changedModules().empty());

        const fs::path battery = folder / "QT_K729_BattBtn.gau";
        replaceFile(battery, fs::path(K729_VIEW_TEST_BIN) / "QT_K729_BattBtn.gau");
        EXPECT_EQ(m.reloadChanged(), std::vector<std::size_t>{0});
        ASSERT_NE(b.gauges[0].session, nullptr);
        EXPECT_TRUE(m.loadError(0).empty());
        EXPECT_EQ(b.value(kBattery), 1.0);
        EXPECT_TRUE(m.changedModules().empty());

        // A module that does not load keeps its place and says why.
        { std::ofstream(folder / "broken.gau", std::ios::binary) << "not a module"; }
        replaceFile(battery, folder / "broken.gau");
        m.reloadChanged();
        EXPECT_EQ(b.gauges[0].session, nullptr);
        EXPECT_NE(m.loadError(0).find("test.panel:2"), std::string::npos) << m.loadError(0);
        EXPECT_EQ(b.gauges[0].place.name, "QT_K729_BattBtn");
        m.tick(0.1); // the others run on
        EXPECT_EQ(m.press(kBatteryX, kBatteryY).target.gauge, nullptr);

        // Gone from disk: a placeholder that says so.
        fs::remove(battery);
        m.reloadChanged();
        EXPECT_EQ(b.gauges[0].session, nullptr);
        EXPECT_NE(m.loadError(0).find("QT_K729_BattBtn: its module is gone"), std::string::npos)
            << m.loadError(0);
        EXPECT_TRUE(m.changedModules().empty()) << "told once";

        // Rebuilt again: back, lit as before.
        replaceFile(battery, fs::path(K729_VIEW_TEST_BIN) / "QT_K729_BattBtn.gau");
        m.reloadChanged();
        ASSERT_NE(b.gauges[0].session, nullptr);
        EXPECT_TRUE(m.loadError(0).empty());
        m.press(kBatteryX, kBatteryY);
        m.tick(0.1);
        EXPECT_EQ(b.value(kBattery), 0.0);
    }
    fs::remove_all(folder);
}

// The values of airspeed, the battery and generator 2 after each frame of a
// model from its frame on, stepped (seek would pass over the clicks).
std::vector<std::vector<double>> stepToTheEnd(Bench& b) {
    std::vector<std::vector<double>> values;
    for (;; b.model->stepFrame()) {
        values.push_back({b.value(61), b.value(kBattery), b.value(kGenerator2)});
        if (b.model->frame() + 1 >= b.model->frameCount()) return values;
    }
}

TEST(ViewModel, SavedEditsReplayAsTheWindowShowedThem) {
    std::vector<std::vector<double>> shown;
    std::string saved;
    {
        Bench b(kScenario);
        ViewModel& m = *b.model;
        m.seek(2);
        m.edit(61, core::StoredValue::ofNumber(5)); // held until the keyframe at 1 s
        m.press(kBatteryX, kBatteryY);              // on
        m.tick(0.01);
        m.stepFrame();
        m.stepFrame();
        m.edit(kBattery, core::StoredValue::ofNumber(0.5)); // frame 4
        m.stepFrame();
        m.stepFrame();
        m.press(kBatteryX, kBatteryY); // frame 6: the command takes over from 0.5
        m.tick(0.01);
        m.edit(kNavIdent, core::StoredValue::ofText("VOR, \"1\"")); // a comma and quotes
        shown = stepToTheEnd(b);
        EXPECT_EQ(shown.front(), (std::vector<double>{5, 1, 0}));
        const ErrorOr<std::string> text = m.editedScenario();
        ASSERT_FALSE(text.isError()) << text.error().message;
        saved = text.value();
    }
    Bench replay(saved);
    ASSERT_NE(replay.scenario, nullptr) << saved;
    const panel::Track* ident = replay.scenario->track(kNavIdent);
    ASSERT_NE(ident, nullptr) << saved;
    EXPECT_EQ(ident->keys.front().value.text, "VOR, \"1\"");
    // The replay steps every frame from 0, making the clicks where they were made.
    while (replay.model->frame() < 6)
        replay.model->stepFrame();
    EXPECT_EQ(stepToTheEnd(replay), shown) << saved;
}

// Whatever a text holds, the saved scenario gives it back as typed: CSV's
// quotes around what would end or trim a field, and none elsewhere.
TEST(ViewModel, SavedTextsReadBackAsTyped) {
    for (const std::string text :
         {"VOR1", "VOR, \"1\"", " VOR", "VOR ", "\tVOR", "VOR\t", "", "O'HARE"}) {
        SCOPED_TRACE("[" + text + "]");
        Bench b;
        b.model->edit(kNavIdent, core::StoredValue::ofText(text));
        const ErrorOr<std::string> saved = b.model->editedScenario();
        ASSERT_FALSE(saved.isError()) << saved.error().message;
        const ErrorOr<panel::Scenario> replay = panel::parseScenario(saved.value(), "saved.csv");
        ASSERT_FALSE(replay.isError()) << replay.error().message << "\n" << saved.value();
        const panel::Track* ident = replay.value().track(kNavIdent);
        ASSERT_NE(ident, nullptr) << saved.value();
        EXPECT_EQ(ident->keys.front().value.text, text) << saved.value();
    }
}

// The timeline's marks: keyframes (0 s and 1 s at 10 frames a second), the
// scenario's click and the edits made by hand, each at its frame.
TEST(ViewModel, TheTimelineMarksKeyframesClicksAndEditsAtTheirFrames) {
    {
        Bench b(kScenario);
        EXPECT_EQ(b.model->keyframeFrames(), (std::vector<std::size_t>{0, 10}));
        EXPECT_EQ(b.model->actionFrames(), (std::vector<std::size_t>{3}));
        EXPECT_TRUE(b.model->handEditFrames().empty());
        b.model->seek(5);
        b.model->edit(61, core::StoredValue::ofNumber(5));
        b.model->seek(2);
        b.model->edit(61, core::StoredValue::ofNumber(7));
        EXPECT_EQ(b.model->handEditFrames(), (std::vector<std::size_t>{2, 5}));
    }
    Bench none; // one host at a time
    EXPECT_TRUE(none.model->keyframeFrames().empty() && none.model->actionFrames().empty() &&
                none.model->handEditFrames().empty());
}

TEST(ViewModel, SavesTheHeldValuesAsSetWordsAndTheKeyLogAsCsv) {
    Bench b;
    b.model->edit(61, core::StoredValue::ofNumber(5));
    b.model->edit(kNavIdent, core::StoredValue::ofText("VOR 1"));
    b.model->edit(9999, core::StoredValue::ofInteger(7));
    EXPECT_EQ(b.model->setArguments(),
              "--set 'nav-ident=text:VOR 1' --set airspeed=5 --set 9999=int:7");
    b.model->edit(kNavIdent, core::StoredValue::ofText("O'HARE"));
    EXPECT_EQ(b.model->setArguments(),
              "--set 'nav-ident=text:O'\\''HARE' --set airspeed=5 --set 9999=int:7")
        << "a quote inside a shell word";
    b.model->press(kBatteryX, kBatteryY);
    b.model->tick(0.01);
    b.model->tick(kKeyLogSeconds + 1); // gone from the window's log, kept for export
    EXPECT_TRUE(b.model->keyLog().empty());
    const std::string csv = b.model->keyHistoryCsv();
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "clock,event,name,token,what,before,after");
    EXPECT_NE(csv.find(",66241,battery-toggle,364,"), std::string::npos) << csv;
}

TEST(ViewModel, AnEditTheScenarioParserWouldRefuseIsNotSaved) {
    Bench circular("circular,81\nset,0,81,10\nset,1,81,20\n");
    circular.model->edit(81, core::StoredValue::ofText("north"));
    const ErrorOr<std::string> saved = circular.model->editedScenario();
    ASSERT_TRUE(saved.isError());
    EXPECT_NE(saved.error().message.find("circular"), std::string::npos) << saved.error().message;
}

TEST(ViewModel, FreeFileNamesTakeTheNextNumber) {
    const fs::path folder =
        fs::temp_directory_path() / ("k729-view-names-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_EQ(freeFileName(folder.string(), "view", ".png"), (folder / "view-1.png").string());
    { std::ofstream(folder / "view-1.png") << "x"; }
    fs::create_symlink(folder / "nowhere", folder / "view-2.png"); // a dangling link is a name
    EXPECT_EQ(freeFileName(folder.string(), "view", ".png"), (folder / "view-3.png").string());
    fs::remove_all(folder);
}

} // namespace
} // namespace k729::view
