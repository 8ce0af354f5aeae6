// Scenario files: CSV, one record a line, its kind in the first field.
//
//   # engine start on the ground        a line starting with # is a comment
//   fps,10                              frames per second, above 0 and at most 240 (default 10)
//   duration,12                         seconds (default: the latest time in the file)
//   discrete,575,364,573                these tokens step: a value holds until the next keyframe
//   circular,81,854                     degrees: interpolated the short way round, kept in [0, 360)
//   set,2.5,61,140                      a keyframe: at 2.5 s token 61 is 140
//   columns,61,74,78                    the tokens of the "at" records that follow
//   at,10,150,1200,8.5                  keyframes for those tokens; an empty field sets none
//   click,3,612,318                     a left click at panel pixel (612, 318) at 3 s
//   hold,4,800,310,5                    the left button held there: 5 calls in that frame
//
// A token is a host variable's number or its name (k729/aircraft.h:
// "columns,airspeed,altitude,pitch" is "columns,61,74,78").
// Fields are trimmed of blanks; a field in double quotes keeps everything
// up to the closing quote ("" is a quote), so a text value may hold a comma.
// Times are seconds from 0 to 3600. Values are written as on the probe's
// command line: a number (or nan, inf, -inf), int:N or text:STRING. Lines
// end in LF, CRLF or CR; a UTF-8 byte order mark at the start is skipped.
//
// Frames fall at 0, 1/fps, 2/fps, ... up to the duration; a mouse action at
// a time between two frames happens in the later one. Before a token's first
// keyframe the scenario leaves it alone; after its last it holds that value.
#include "k729panel/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "k729base/quoted.h"
#include "k729panel/commands.h"
#include "k729panel/panel_file.h"
#include "k729plan/values.h"

namespace k729::panel {
namespace {

// Frame times and keyframe times are computed differently (a division and a
// decimal conversion); this much apart they are the same instant.
constexpr double kTimeSlack = 1e-9;

struct Record {
    std::vector<std::string> fields;
    std::string error;
};

Record splitCsv(std::string_view line) {
    Record record;
    std::size_t at = 0;
    while (true) {
        std::string field;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at < line.size() && line[at] == '"') {
            ++at;
            bool closed = false;
            while (at < line.size()) {
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    closed = true;
                    break;
                }
                field += line[at++];
            }
            if (!closed) {
                record.error = "a quoted field is not closed";
                return record;
            }
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            if (at < line.size() && line[at] != ',') {
                record.error = "text after a quoted field";
                return record;
            }
        } else {
            const std::size_t end = std::min(line.find(',', at), line.size());
            field = std::string(line.substr(at, end - at));
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
                field.pop_back();
            at = end;
        }
        record.fields.push_back(std::move(field));
        if (at >= line.size()) break;
        ++at; // the comma
    }
    return record;
}

ErrorOr<double> number(const std::string& text, const char* what) {
    ErrorOr<core::StoredValue> value = plan::parseValue(text);
    if (value.isError() || value.value().kind != core::StoredValue::Kind::Number ||
        !std::isfinite(value.value().number))
        return Error{std::string(what) + " " + quotedField(text) + " is not a number"};
    return value.value().number;
}

ErrorOr<double> timeField(const std::string& text) {
    const double t = TRY(number(text, "time"));
    if (t < 0 || t > kMaxDuration)
        return Error{"time " + text + " is outside 0 to " +
                     std::to_string(static_cast<int>(kMaxDuration)) + " seconds"};
    return t;
}

ErrorOr<VarToken> tokenField(const std::string& text) {
    ErrorOr<VarToken> token = plan::parseToken(text);
    if (token.isError())
        return Error{"token " + quotedField(text) + " is not a token number or a variable's name"};
    TRY(plan::checkVariableToken(token.value()));
    return token.value();
}

ErrorOr<std::int32_t> coordinate(const std::string& text, const char* what) {
    ErrorOr<std::int32_t> v = plan::parseSigned(text);
    if (v.isError())
        return Error{std::string(what) + " " + quotedField(text) + " is not a whole number"};
    return v.value();
}

bool isNumber(const core::StoredValue& v) {
    return v.kind == core::StoredValue::Kind::Number && std::isfinite(v.number);
}

} // namespace

double aroundCircle(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    return d >= 360.0 ? 0.0 : d; // -1e-20 + 360 rounds to 360
}

std::string seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", t);
    return text;
}

std::optional<core::StoredValue> Track::at(double t) const {
    auto after = std::upper_bound(keys.begin(), keys.end(), t + kTimeSlack,
                                  [](double v, const Keyframe& k) { return v < k.time; });
    if (after == keys.begin()) return std::nullopt;
    const Keyframe& a = *(after - 1);
    core::StoredValue value = a.value;
    if (after != keys.end() && !discrete && isNumber(a.value) && isNumber(after->value)) {
        const Keyframe& b = *after;
        const double u = (t - a.time) / (b.time - a.time);
        if (u > 0) {
            double span = b.value.number - a.value.number;
            if (circular) {
                span = std::fmod(span, 360.0);
                if (span > 180.0) span -= 360.0;
                if (span <= -180.0) span += 360.0;
            }
            value.number = a.value.number + u * span;
        }
    }
    if (circular && isNumber(value)) value.number = aroundCircle(value.number);
    return value;
}

bool Track::keyframeIn(double after, double upTo) const {
    auto next = std::upper_bound(keys.begin(), keys.end(), after + kTimeSlack,
                                 [](double v, const Keyframe& k) { return v < k.time; });
    return next != keys.end() && next->time <= upTo + kTimeSlack;
}

std::size_t frameAt(double t, double fps) {
    // Both are bounded (kMaxDuration, kMaxFps), so the product fits.
    const double f = std::ceil(t * fps - 1e-6);
    return f <= 0 ? 0 : static_cast<std::size_t>(f);
}

std::size_t Scenario::frameCount() const {
    return static_cast<std::size_t>(std::floor(duration * fps + 1e-6)) + 1;
}

const Track* Scenario::track(VarToken token) const {
    auto found = std::lower_bound(tracks.begin(), tracks.end(), token,
                                  [](const Track& t, VarToken v) { return t.token < v; });
    return found != tracks.end() && found->token == token ? &*found : nullptr;
}

namespace {

// What the records read so far made: the scenario, and what later records
// and the checks after the last one need.
struct ScenarioReader {
    Scenario scenario;
    int line = 0; // of the record being read
    int fpsLine = 0, durationLine = 0;
    std::map<VarToken, int> discreteAt, circularAt;
    std::map<VarToken, Track> tracks;
    std::vector<VarToken> columns;
    int columnsLine = 0;
    std::uint64_t areaCalls = 0;
};

using Fields = std::vector<std::string>;

ErrorOr<void> addKeyframe(ScenarioReader& r, VarToken token, double time,
                          const std::string& valueText) {
    ErrorOr<core::StoredValue> value = plan::parseValue(valueText);
    if (value.isError())
        return Error{"value " + quotedField(valueText) + " for token " + std::to_string(token) +
                     ": " + value.error().message};
    // Two keyframes at one time are found once all are read, by sorting.
    Track& track = r.tracks[token];
    track.token = token;
    track.keys.push_back({time, value.release(), r.line});
    return {};
}

// The records, one handler each; what they return is located by the caller.

ErrorOr<void> readFps(ScenarioReader& r, const Fields& f) {
    TRY(expectFieldCount(f.size(), 2, "fps,FRAMES-PER-SECOND"));
    if (r.fpsLine)
        return Error{"a second fps line (the first is line " + std::to_string(r.fpsLine) + ")"};
    const double fps = TRY(number(f[1], "fps"));
    if (!(fps > 0) || fps > kMaxFps)
        return Error{"fps " + f[1] + " is not above 0 and at most " +
                     std::to_string(static_cast<int>(kMaxFps))};
    r.scenario.fps = fps;
    r.fpsLine = r.line;
    return {};
}

ErrorOr<void> readDuration(ScenarioReader& r, const Fields& f) {
    TRY(expectFieldCount(f.size(), 2, "duration,SECONDS"));
    if (r.durationLine)
        return Error{"a second duration line (the first is line " + std::to_string(r.durationLine) +
                     ")"};
    ErrorOr<double> t = timeField(f[1]);
    if (t.isError()) return Error{"duration: " + t.error().message};
    r.scenario.duration = t.value();
    r.durationLine = r.line;
    return {};
}

// discrete or circular: `mine` takes the tokens, which `other` must not have.
ErrorOr<void> readTokenKind(ScenarioReader& r, const Fields& f, std::map<VarToken, int>& mine,
                            const std::map<VarToken, int>& other) {
    if (f.size() < 2) return Error{"expected \"" + f[0] + ",TOKEN,...\""};
    for (std::size_t i = 1; i < f.size(); ++i) {
        const VarToken token = TRY(tokenField(f[i]));
        if (auto it = other.find(token); it != other.end())
            return Error{"token " + f[i] + " cannot be both discrete and circular (see line " +
                         std::to_string(it->second) + ")"};
        mine.emplace(token, r.line);
    }
    return {};
}

ErrorOr<void> readDiscrete(ScenarioReader& r, const Fields& f) {
    return readTokenKind(r, f, r.discreteAt, r.circularAt);
}

ErrorOr<void> readCircular(ScenarioReader& r, const Fields& f) {
    return readTokenKind(r, f, r.circularAt, r.discreteAt);
}

ErrorOr<void> readSet(ScenarioReader& r, const Fields& f) {
    TRY(expectFieldCount(f.size(), 4, "set,TIME,TOKEN,VALUE"));
    const double t = TRY(timeField(f[1]));
    const VarToken token = TRY(tokenField(f[2]));
    return addKeyframe(r, token, t, f[3]);
}

ErrorOr<void> readColumns(ScenarioReader& r, const Fields& f) {
    if (f.size() < 2) return Error{"expected \"columns,TOKEN,...\""};
    r.columns.clear();
    std::set<VarToken> named;
    for (std::size_t i = 1; i < f.size(); ++i) {
        const VarToken token = TRY(tokenField(f[i]));
        if (!named.insert(token).second) return Error{"token " + f[i] + " is named twice"};
        r.columns.push_back(token);
    }
    r.columnsLine = r.line;
    return {};
}

ErrorOr<void> readAt(ScenarioReader& r, const Fields& f) {
    if (!r.columnsLine) return Error{"an \"at\" record before any \"columns\" record"};
    if (f.size() != r.columns.size() + 2)
        return Error{"expected a time and " + std::to_string(r.columns.size()) +
                     " values (the columns of line " + std::to_string(r.columnsLine) + "), not " +
                     std::to_string(f.size() - 1) + " fields"};
    const double t = TRY(timeField(f[1]));
    for (std::size_t i = 0; i < r.columns.size(); ++i)
        if (!f[i + 2].empty()) TRY(addKeyframe(r, r.columns[i], t, f[i + 2]));
    return {};
}

// A click, or with `hold` a hold of N calls.
ErrorOr<void> readMouse(ScenarioReader& r, const Fields& f, bool hold) {
    TRY(expectFieldCount(f.size(), hold ? 5 : 4, hold ? "hold,TIME,X,Y,N" : "click,TIME,X,Y"));
    const double t = TRY(timeField(f[1]));
    const std::int32_t x = TRY(coordinate(f[2], "X"));
    const std::int32_t y = TRY(coordinate(f[3], "Y"));
    std::uint32_t repeats = 0;
    if (hold) {
        ErrorOr<std::uint32_t> n = plan::parseUnsigned(f[4], kMaxScenarioHoldRepeats);
        if (n.isError() || n.value() == 0)
            return Error{"N " + quotedField(f[4]) + " is not a count from 1 to " +
                         std::to_string(kMaxScenarioHoldRepeats)};
        repeats = n.value();
    }
    if (r.scenario.actions.size() == kMaxMouseActions)
        return Error{"more than " + std::to_string(kMaxMouseActions) + " mouse actions"};
    r.areaCalls += hold ? repeats : 1;
    if (r.areaCalls > kMaxScenarioAreaCalls)
        return Error{"the mouse actions up to here make " + std::to_string(r.areaCalls) +
                     " area calls, more than " + std::to_string(kMaxScenarioAreaCalls)};
    r.scenario.actions.push_back({t, x, y, repeats, 0, r.line});
    return {};
}

ErrorOr<void> readClick(ScenarioReader& r, const Fields& f) {
    return readMouse(r, f, false);
}

ErrorOr<void> readHold(ScenarioReader& r, const Fields& f) {
    return readMouse(r, f, true);
}

struct RecordKind {
    std::string_view name;
    ErrorOr<void> (*read)(ScenarioReader&, const Fields&);
};

constexpr RecordKind kRecordKinds[] = {
    {"fps", readFps},
    {"duration", readDuration},
    {"discrete", readDiscrete},
    {"circular", readCircular},
    {"set", readSet},
    {"columns", readColumns},
    {"at", readAt},
    {"click", readClick},
    {"hold", readHold},
};

// One record, by the handler of its kind (its first field).
ErrorOr<void> readRecord(ScenarioReader& r, const Fields& f) {
    for (const RecordKind& kind : kRecordKinds)
        if (kind.name == f[0]) return kind.read(r, f);
    return Error{"unknown record " + quotedField(f[0]) +
                 " (expected fps, duration, discrete, circular, set, columns, at, click or hold)"};
}

// What a record's error adds of its line: a # after the record's kind that
// starts a field or follows a blank, taken for a comment, and a character
// that looks like a blank but is none.
std::string hintsOf(std::string_view line, const Fields& f) {
    std::string hints;
    for (std::size_t i = 1; i < f.size(); ++i)
        if (f[i].starts_with('#') || f[i].find(" #") != std::string::npos ||
            f[i].find("\t#") != std::string::npos) {
            hints += "; comments take whole lines (a line starting with #)";
            break;
        }
    if (const std::string note = hiddenCharacterNote(line); !note.empty()) hints += "; " + note;
    return hints;
}

// Every record of the text, in order; an error names the line.
ErrorOr<void> readRecords(ScenarioReader& r, std::string_view text, const std::string& source) {
    while (!text.empty()) {
        ++r.line;
        const std::string_view line = takeLine(text);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        const Record record = splitCsv(line);
        const ErrorOr<void> read =
            record.error.empty() ? readRecord(r, record.fields) : Error{record.error};
        if (read.isError())
            return Error{
                located(source, r.line, read.error().message + hintsOf(line, record.fields))};
    }
    return {};
}

// Two keyframes of a token at one time: the one of the later line is named.
ErrorOr<void> checkKeyframeTimes(std::map<VarToken, Track>& tracks, const std::string& source) {
    // Stable: keyframes at one time stay in line order, so the second names the first.
    const Keyframe* twice = nullptr;
    const Keyframe* first = nullptr;
    VarToken twiceToken = 0;
    for (auto& [token, track] : tracks) {
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        for (std::size_t i = 1; i < track.keys.size(); ++i)
            if (track.keys[i].time == track.keys[i - 1].time &&
                (!twice || track.keys[i].line < twice->line)) {
                twice = &track.keys[i];
                first = &track.keys[i - 1];
                twiceToken = token;
            }
    }
    if (twice)
        return Error{located(source, twice->line,
                             "token " + std::to_string(twiceToken) + " has a keyframe at " +
                                 seconds(twice->time) + " s already (line " +
                                 std::to_string(first->line) + ")")};
    return {};
}

// A keyframe's value must suit its token.
ErrorOr<void> checkKeyframeValue(const Track& track, const Keyframe& k, const std::string& source) {
    // The command model reads its tokens as numbers; a text would hand
    // it the text's address, a number that changes from run to run.
    const bool commanded =
        std::any_of(std::begin(kCommandRules), std::end(kCommandRules),
                    [&](const CommandRule& r) { return r.token == track.token; });
    const std::string token = "token " + std::to_string(track.token);
    if (track.circular && k.value.kind != core::StoredValue::Kind::Number)
        return Error{located(source, k.line, token + " is circular and takes numbers only")};
    if (core::carriesText(track.token) && k.value.kind != core::StoredValue::Kind::Text)
        return Error{
            located(source, k.line, token + " carries the address of a text and takes texts only")};
    if (commanded && k.value.kind == core::StoredValue::Kind::Text)
        return Error{located(source, k.line,
                             token + " is a number the command model changes; it takes no text")};
    return {};
}

// The tracks, checked, into the scenario; the latest keyframe time.
ErrorOr<double> addTracks(ScenarioReader& r, const std::string& source) {
    double latest = 0;
    for (auto& [token, track] : r.tracks) {
        track.discrete = r.discreteAt.count(token) != 0;
        track.circular = r.circularAt.count(token) != 0;
        for (const Keyframe& k : track.keys) {
            latest = std::max(latest, k.time);
            TRY(checkKeyframeValue(track, k, source));
        }
        r.scenario.tracks.push_back(std::move(track));
    }
    return latest;
}

// The actions in time order, each in its frame; the duration when no
// record gave it; and the limits of what the scenario asks.
ErrorOr<void> placeActions(ScenarioReader& r, double latest, const std::string& source) {
    Scenario& scenario = r.scenario;
    std::stable_sort(scenario.actions.begin(), scenario.actions.end(),
                     [](const MouseAction& a, const MouseAction& b) { return a.time < b.time; });
    for (MouseAction& a : scenario.actions) {
        a.frame = frameAt(a.time, scenario.fps);
        latest = std::max(latest, a.time);
    }
    if (!r.durationLine)
        scenario.duration = std::min(scenario.timeOf(frameAt(latest, scenario.fps)), kMaxDuration);
    if (scenario.frameCount() > kMaxFrames)
        return Error{source + ": " + std::to_string(scenario.frameCount()) +
                     " frames is more than " + std::to_string(kMaxFrames)};
    if (const std::uint64_t values = std::uint64_t{scenario.frameCount()} * scenario.tracks.size();
        values > kMaxTrackValues)
        return Error{source + ": " + std::to_string(scenario.frameCount()) + " frames of " +
                     std::to_string(scenario.tracks.size()) + " tokens are " +
                     std::to_string(values) + " values to set, more than " +
                     std::to_string(kMaxTrackValues)};
    for (const MouseAction& a : scenario.actions)
        if (a.frame >= scenario.frameCount())
            return Error{located(source, a.line,
                                 "the mouse action lies after the last frame (duration " +
                                     seconds(scenario.duration) + " s)")};
    return {};
}

} // namespace

ErrorOr<Scenario> parseScenario(std::string_view text, const std::string& source) {
    ScenarioReader r;
    r.scenario.source = source;
    const std::string_view records = TRY(textOf(text, source));
    TRY(readRecords(r, records, source));
    TRY(checkKeyframeTimes(r.tracks, source));
    const double latest = TRY(addTracks(r, source));
    TRY(placeActions(r, latest, source));
    return std::move(r.scenario);
}

void Playback::apply(double t, core::VariableStore& store) {
    for (const Track& track : scenario_.tracks) {
        if (auto held = commandedAt_.find(track.token); held != commandedAt_.end()) {
            if (!track.keyframeIn(held->second, t)) continue;
            commandedAt_.erase(held);
        }
        if (std::optional<core::StoredValue> value = track.at(t)) store.set(track.token, *value);
    }
}

} // namespace k729::panel
