// What every callback and mouse function relies on: narrowing to single
// precision, writing text into the host's buffer, the two flags, and the one
// key event per mouse call.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fake_host.h"
#include "k729/aircraft.h"
#include "k729/mouse.h"
#include "k729/text.h"

using namespace k729;

namespace {

TEST(ToSingle, RoundsLikeTheHardwareWithoutLeavingTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        float out;
    };
    // Both 0x1.ff… inputs lie above FLT_MAX. The first is below kRoundsToInfinity, so toSingle's
    // third branch returns FLT_MAX; the second equals it and takes the infinity branch. 1e-50
    // reaches the plain cast and underflows to 0.
    const Case cases[] = {
        {0.0, 0.0f},
        {1.5, 1.5f},
        {0.1, 0.1f},
        {-3.75, -3.75f},
        {inf, INFINITY},
        {-inf, -INFINITY},
        {1e300, INFINITY},
        {-1e300, -INFINITY},
        {static_cast<double>(FLT_MAX), FLT_MAX},
        {0x1.fffffefffffffp127, FLT_MAX}, // just under the rounding boundary
        {0x1.ffffffp127, INFINITY},       // the boundary itself rounds to even: up
        {-0x1.fffffefffffffp127, -FLT_MAX},
        {1e-50, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toSingle(c.in), c.out) << c.in;
    // -0.0 compares equal to 0.0f, so its sign is checked separately.
    EXPECT_TRUE(std::signbit(toSingle(-0.0)));
}

TEST(ToSingle, KeepsNotANumberAndItsSign) {
    // A NaN never equals itself, so these checks use isnan and signbit instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(toSingle(NAN)));
    EXPECT_FALSE(std::signbit(toSingle(NAN)));
    EXPECT_TRUE(std::isnan(toSingle(-NAN)));
    EXPECT_TRUE(std::signbit(toSingle(-NAN)));
}

// A text element with a host buffer of `size` bytes between sentinels.
struct Buffer {
    // Every byte outside [kGuard, kGuard + textSize) must still hold this value after a write; a
    // changed byte means the write went past the size it was given.
    static constexpr char kSentinel = '\x5A';
    static constexpr std::size_t kGuard = 16;
    // 400 is the largest size a test may pass; a larger size would reach the end of bytes.
    char bytes[kGuard + 400 + kGuard];
    StringElement element{};

    explicit Buffer(std::uint32_t size) {
        std::memset(bytes, kSentinel, sizeof bytes);
        element.text = bytes + kGuard;
        element.textSize = size;
    }
    bool guardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != kSentinel) return false;
        // Everything past the declared size counts as guard, including the unused part of the 400
        // bytes, so a single byte written beyond textSize fails the check.
        for (std::size_t i = kGuard + element.textSize; i < sizeof bytes; ++i)
            if (bytes[i] != kSentinel) return false;
        return true;
    }
    // Reads up to the terminator, so it is meaningful only after a write into a nonzero size.
    std::string text() const { return element.text; }
};

TEST(WriteText, LabelFieldFitsOrIsCutWithoutOverrun) {
    // %200.0f of 0 pads to 200 columns, so the full text is "GEN2", 199 spaces and "0": 204
    // characters. Sizes up to 204 must cut it, and 205 and above hold all of it.
    const std::string full = "GEN2" + std::string(199, ' ') + "0";
    for (std::uint32_t size : {1u, 2u, 5u, 8u, 204u, 205u, 206u, 400u}) {
        Buffer buffer(size);
        writeText(buffer.element, "GEN2%200.0f", static_cast<double>(toSingle(0.0)));
        EXPECT_TRUE(buffer.guardsIntact()) << "size " << size;
        // snprintf keeps size - 1 characters plus the terminator; size 1 gives the empty string.
        EXPECT_EQ(buffer.text(), full.substr(0, size - 1)) << "size " << size;
    }
}

TEST(WriteText, NoBufferReceivesNothing) {
    StringElement element{};
    writeText(element, "BAT%200.0f", 1.0); // null buffer: must not write
    // With size 0 the first byte after kGuard already belongs to the trailing guard, so any write
    // would show.
    Buffer empty(0);
    writeText(empty.element, "BAT%200.0f", 1.0);
    EXPECT_TRUE(empty.guardsIntact());
}

TEST(WriteText, ExtremeValuesStayInTheField) {
    for (double value : {1e300, -1e300, static_cast<double>(FLT_MAX), 0.5, -0.0}) {
        Buffer buffer(400);
        // toSingle turns ±1e300 into ±infinity, which %f prints as inf or -inf padded to 300
        // columns behind the prefix.
        writeText(buffer.element, "MACH%300.0f", static_cast<double>(toSingle(value)));
        EXPECT_TRUE(buffer.guardsIntact());
        EXPECT_EQ(buffer.text().substr(0, 4), "MACH");
    }
    Buffer huge(400);
    writeText(huge.element, "GEN2%200.0f", static_cast<double>(FLT_MAX));
    EXPECT_EQ(huge.text().size(), 4u + 200u) << "FLT_MAX has 39 digits, inside the field";
}

TEST(Flags, CallbacksChangeOnlyTheirOwnBits) {
    // Starting from the declared flags, markBright must add only its own bit and setHidden must
    // set or clear only HiddenFlag; repeating either call changes nothing.
    Element element{.drawFlags = kDeclaredDrawFlags};
    markBright(element);
    EXPECT_EQ(element.drawFlags, 0x87u);
    setHidden(element, true);
    EXPECT_EQ(element.drawFlags, 0x87u | HiddenFlag);
    markBright(element);
    setHidden(element, true);
    EXPECT_EQ(element.drawFlags, 0x87u | HiddenFlag);
    setHidden(element, false);
    EXPECT_EQ(element.drawFlags, 0x87u);
}

TEST(MouseFunction, SendsOneEventWithValueZeroWhateverTheArguments) {
    fake_host::Calls& host = fake_host::install();
    // The nine calls cover every pairing of three positions and three actions; each must return 0
    // and send exactly one event.
    MouseFunction function = sendKeyEvent<kGenerator2Toggle>;
    for (std::uint32_t where : {0u, 0x00050005u, 0xFFFFFFFFu})
        for (std::uint32_t action : {0u, kMouseLeftSingle, kMouseLeftRepeat})
            EXPECT_EQ(function(where, action), 0);
    EXPECT_EQ(host.keyEvents.size(), 9u);
    for (const auto& [event, value] : host.keyEvents) {
        EXPECT_EQ(event, kGenerator2Toggle);
        EXPECT_EQ(value, 0u);
    }
}

TEST(MouseFunction, BeforeTheHostWritesItsTableNothingIsCalled) {
    fake_host::Calls& host = fake_host::install();
    // uninstall clears the slot but keeps the record, so any event that still got through would
    // appear in host.
    fake_host::uninstall();
    EXPECT_EQ(sendKeyEvent<kBatteryToggle>(0, kMouseLeftSingle), 0);
    EXPECT_TRUE(host.keyEvents.empty());
}

TEST(HostCalls, WithoutTheHostsTableOrItsEntryNothingIsCalled) {
    struct Case {
        const char* host;
        void (*install)();
    };
    const Case cases[] = {
        {"no table yet", [] { fake_host::uninstall(); }},
        {"a table without the four entries", [] { fake_host::installWithoutEntries(); }},
    };
    // Each case runs all four host calls; with no table, or a table whose entries are null, every
    // call must be skipped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        c.install();
        triggerKeyEvent(kBatteryToggle);
        int variable = 0;
        registerNamedVariable(&variable, 0, "K729_TEST");
        ModuleVar var = moduleVar(575);
        var.value = 42.0;
        lookupModuleVar(var);
        EXPECT_EQ(var.value, 42.0) << "a lookup that was not made leaves the value";
        unregisterNamedVariable("K729_TEST"); // a call through an empty entry would crash
    }
}

TEST(ImportTable, ReadsAsDeclaredUntilTheHostWrites) {
    fake_host::uninstall();
    // After uninstall only the pointer is back to null; the id and the terminating entry keep
    // their declared values.
    EXPECT_EQ(::ImportTable.services.id, kServicesImportId);
    EXPECT_EQ(::ImportTable.services.pointer, nullptr);
    EXPECT_EQ(::ImportTable.end.id, 0u);
    EXPECT_EQ(::ImportTable.end.pointer, nullptr);
}

TEST(ModuleVar, ReadsZeroBeforeItsFirstLookupAndCarriesOtherShapes) {
    ModuleVar var = moduleVar(575);
    EXPECT_EQ(var.value, 0.0);
    EXPECT_EQ(integerValue(var), 0);
    EXPECT_EQ(textValue(var), nullptr);

    const std::int32_t integer = -123456;
    // value is a double slot; putting an int32 into its first bytes checks that integerValue reads
    // those same bytes.
    std::memcpy(&var.value, &integer, sizeof integer);
    EXPECT_EQ(integerValue(var), integer);

    const char* text = "110.30";
    // A pointer stored in the same bytes must come back unchanged through textValue.
    std::memcpy(&var.value, &text, sizeof text);
    EXPECT_EQ(textValue(var), text);
}

} // namespace
