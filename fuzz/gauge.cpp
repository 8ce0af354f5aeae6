// One gauge module driven through a session by fuzzed steps. An input is a
// probe's command line of steps, as `gaugehost probe` takes them:
//
//   --text-buffer 16 --set 575=1 --frame --click 5,5 --hold 5,5,3 --service 12 --kill
//
// Words that are not steps, and steps whose argument does not parse, are
// passed over, so that every input drives the module somehow. Each input
// opens a session with a host of its own and closes it: the module is
// installed, initialised, driven and killed as a host does it.
//
// The module stays mapped from one input to the next: the fuzzer reads its
// branch counters after every input, and they must not be unmapped under it.
// Its writable data is put back as it was just after loading before each
// input instead, so that an input finds the module as a fresh load would, and
// a finding replays from its file alone.
#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "k729binary/elf_file.h"
#include "k729core/files.h"
#include "k729core/host.h"
#include "k729core/platform.h"
#include "k729core/session.h"
#include "k729core/sound.h"
#include "k729plan/steps.h"
#include "k729plan/values.h"

extern const char* const kFuzzedGauge; // the gauge name: <name>.gau beside the program

namespace {

using namespace k729;

// What one input may ask, so that an input takes milliseconds: the session
// itself allows far more (text buffers of a megabyte, holds of 100,000).
constexpr std::uint32_t kMaxTextBuffer = 4096;
constexpr std::size_t kMaxSteps = 256;
constexpr std::uint32_t kMaxAreaCalls = 1000;

// A range of the module's memory that its code writes, as loaded.
struct WritableRange {
    unsigned char* at;
    std::vector<unsigned char> loaded;
};

struct Module {
    std::string path;
    std::vector<WritableRange> ranges;
};

// The copies go past the sanitizer on purpose: the module's globals lie
// between poisoned red zones, which are copied as they are. Nor are their
// branches the fuzzer's business.
__attribute__((no_sanitize("address", "coverage"))) void
copyBytes(volatile unsigned char* to, const volatile unsigned char* from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "fuzz %s: %s\n", kFuzzedGauge, message.c_str());
    std::exit(2);
}

// Loads the module once for good and keeps its .data and .bss as loading
// left them (the relocated records, the zeroed state).
Module loadForGood() {
    Module module;
    module.path = core::platform().executableFolder() + "/" + kFuzzedGauge + ".gau";
    void* library = dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) fail(std::string("cannot load the module: ") + dlerror());
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) fail("no link map");
    ErrorOr<std::string> bytes = core::readInputFile(module.path, core::kMaxModuleFileBytes);
    if (bytes.isError()) fail(bytes.error().message);
    const std::string& b = bytes.value();
    ErrorOr<binary::ElfFile> elf =
        binary::readElf({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
    if (elf.isError()) fail(elf.error().message);
    for (std::string_view name : {".data", ".bss"}) {
        const binary::ElfSection* section = elf.value().section(name);
        if (!section) continue;
        WritableRange range{reinterpret_cast<unsigned char*>(map->l_addr + section->address),
                            std::vector<unsigned char>(section->size)};
        copyBytes(range.loaded.data(), range.at, range.loaded.size());
        module.ranges.push_back(std::move(range));
    }
    if (module.ranges.empty()) fail("the module has neither .data nor .bss");
    return module;
}

const Module& module() {
    static const Module loaded = loadForGood();
    return loaded;
}

// The module's sound library is loaded and freed by the module itself; a
// fuzzed order of services may leave it loaded (a frame after the kill
// binds it again). The next input starts without it, as the first did.
void unloadSound() {
    for (int i = 0; i < 64; ++i) {
        void* sound = dlopen("GaugeSound.so", RTLD_NOW | RTLD_NOLOAD);
        if (!sound) return;
        dlclose(sound); // the reference this lookup took
        dlclose(sound); // the one the module left
    }
}

struct Plan {
    std::uint32_t textBufferBytes = core::kDefaultTextBufferBytes;
    std::vector<plan::Step> steps;
};

Plan readPlan(std::string_view input) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < input.size();) {
        at = input.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos) break;
        std::size_t end = input.find_first_of(" \t\r\n", at);
        if (end == std::string_view::npos) end = input.size();
        words.push_back(input.substr(at, end - at));
        at = end;
    }
    Plan plan;
    std::uint32_t areaCalls = 0;
    for (std::size_t i = 0; i < words.size() && plan.steps.size() < kMaxSteps; ++i) {
        const std::string_view word = words[i];
        const bool hasArgument = i + 1 < words.size();
        if (word == "--frame") {
            plan.steps.push_back(plan::FrameStep{});
        } else if (word == "--kill") {
            plan.steps.push_back(plan::KillStep{});
        } else if (!hasArgument) {
            continue;
        } else if (word == "--set") {
            ErrorOr<plan::Assignment> set = plan::parseAssignment(words[++i]);
            // A text on a token read as a number hands the module an address,
            // a number that changes from run to run: as a scenario, no such step.
            if (set.isError() || (set.value().value.kind == core::StoredValue::Kind::Text &&
                                  !core::carriesText(set.value().token)))
                continue;
            plan.steps.push_back(plan::SetStep{set.release()});
        } else if (word == "--click") {
            ErrorOr<plan::Point> point = plan::parsePoint(words[++i]);
            if (point.isError() || areaCalls == kMaxAreaCalls) continue;
            ++areaCalls;
            plan.steps.push_back(plan::ClickStep{point.value()});
        } else if (word == "--hold") {
            ErrorOr<plan::Hold> hold = plan::parseHold(words[++i]);
            if (hold.isError()) continue;
            hold.value().repeats = std::min(hold.value().repeats, kMaxAreaCalls - areaCalls);
            if (hold.value().repeats == 0) continue;
            areaCalls += hold.value().repeats;
            plan.steps.push_back(plan::HoldStep{hold.value()});
        } else if (word == "--service") {
            ErrorOr<std::uint32_t> code = plan::parseUnsigned(words[++i]);
            if (code.isError()) continue;
            plan.steps.push_back(plan::ServiceStep{code.value()});
        } else if (word == "--text-buffer") {
            ErrorOr<std::uint32_t> bytes = plan::parseUnsigned(words[++i], kMaxTextBuffer);
            if (!bytes.isError()) plan.textBufferBytes = bytes.value();
        }
    }
    plan.steps = plan::withImplicitFrame(std::move(plan.steps));
    return plan;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The stand-in beside the program, as the probe finds it by default.
    core::prepareSound(core::SoundMode::Present);
    module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Module& loaded = module();
    const Plan plan = readPlan({reinterpret_cast<const char*>(data), size});
    for (const WritableRange& range : loaded.ranges)
        copyBytes(range.at, range.loaded.data(), range.loaded.size());
    {
        core::Host host;
        ErrorOr<std::unique_ptr<core::GaugeSession>> session =
            core::GaugeSession::open(host, loaded.path,
                                     {.textBufferBytes = plan.textBufferBytes,
                                      .loadFrom = core::Platform::LoadFrom::File});
        if (session.isError()) fail(session.error().message);
        plan::runSteps(host, *session.value(), plan.steps);
    }
    unloadSound();
    core::platform().setEnvironment(core::kTerminateCallsVariable, std::nullopt);
    return 0;
}
