// `gaugehost inspect MODULE [--json]`: the records of a module as the host
// reads them once it has loaded the module (before the first frame), and the
// bitmaps the file carries, with every bitmap an element names but the file
// lacks flagged. The records are read once into the typed inspection below;
// the JSON and the text are both written from it.
#include <algorithm>
#include <array>
#include <cstring>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <variant>

#include "commands.h"
#include "k729/element.h"
#include "k729/mouse.h"
#include "k729binary/bytes.h"
#include "k729core/element_tree.h"
#include "k729core/host.h"
#include "k729core/module_file.h"
#include "k729core/session.h"
#include "k729core/sound.h"
#include "k729core/text_encoding.h"
#include "k729plan/json.h"
#include "k729plan/report.h"

namespace k729::commands {
namespace {

using binary::hex;
using binary::HexDigits;
using plan::Json;

// Texts the records point at are read up to their NUL, within this many
// bytes: a record pointing at something else must not send the read astray.
constexpr std::size_t kMaxRecordText = 4096;

// A null pointer gives none. Otherwise the bytes up to the first NUL, or up to `limit` when no NUL
// comes first, are converted from CP-1252 to UTF-8. Example: a 32-byte field with no NUL in it
// yields all 32 bytes and stops there.
std::optional<std::string> recordText(const char* bytes, std::size_t limit = kMaxRecordText) {
    if (!bytes) return std::nullopt;
    return core::cp1252ToUtf8(std::string_view(bytes, strnlen(bytes, limit)));
}

// The inspection: what the records and the file say, typed.

// A bitmap an element names, and whether the file carries it.
struct NamedBitmap {
    // Sixty-four bits, so that the id + 1 bitmapsNamed forms for a second bitmap is exact even
    // when the element's 32-bit field holds its largest value.
    std::int64_t id;
    // One of the fixed role words bitmapsNamed gives: "picture", "needle", "image 0", "image 1",
    // "texture" or "mask".
    const char* role;
    bool present;
};

// pointCount is the record's own count, kept as it stands. points holds what was copied from the
// table and can be shorter: it is empty when there is no table and capped at kMaxNeedlePoints.
struct NeedleFields {
    VarToken source;
    std::uint32_t pointCount;
    std::vector<NonlinearityPoint> points; // at most core::kMaxNeedlePoints
    bool callback;
};
// The three source tokens come from sourceVars 0 to 2 in order. The font name is read only within
// the size of its field.
struct TextFields {
    std::array<VarToken, 3> sources;
    Extent box;
    std::uint32_t foreColour, backColour, hiliteColour;
    std::optional<std::string> font;
    std::uint32_t fontWeight, fontCharset, textOptions;
    bool callback;
};
struct SliderFields {
    VarToken sourceX;
    double scaleX;
    VarToken sourceY;
    double scaleY;
    bool callbackX, callbackY;
};
struct IconFields {
    VarToken source;
    std::uint32_t switchMode, imageCount;
    bool callback;
};
struct MovingImageFields {
    VarToken sourceX;
    double minX, maxX;
    VarToken sourceY;
    double minY, maxY;
    bool callbackX, callbackY;
};
struct SpriteFields {
    VarToken sourceX;
    double scaleX;
    VarToken sourceY;
    double scaleY;
    VarToken sourceRot;
    double scaleRot;
    TextureScale textureScale;
    bool callbackX, callbackY, callbackRot;
};
// A StaticImage has no fields of its own; an element of an unknown kind
// none that can be read.
using KindFields = std::variant<std::monostate, NeedleFields, TextFields, SliderFields, IconFields,
                                MovingImageFields, SpriteFields>;

// One per element visited, in the order of the element tree walk. bitmap is the raw field; bitmaps
// lists the ids it stands for with this element's kind, each checked against the file.
struct ElementRecord {
    std::size_t index;
    int depth;
    std::optional<std::size_t> parent;
    std::optional<ElementKind> kind; // none: not one of the seven
    std::int32_t bitmap;
    std::vector<NamedBitmap> bitmaps;
    Point position, centre;
    std::uint32_t drawFlags;
    KindFields fields;
    // The count core::childCount gives for the element, kept apart from the records of the
    // children themselves.
    std::size_t children;

    // An element whose raw kind knownKind did not recognise is named "unknown" in both the text
    // and the JSON.
    const char* kindName() const { return kind ? core::kindName(*kind) : "unknown"; }
};

// index is the entry's position in the session's list, counting from 0. text is filled only for a
// tooltip. target is set only for the other kinds and tells whether their function or target
// pointer is non-null.
struct MouseEntry {
    std::size_t index;
    std::optional<MouseRectKind> kind; // none: not one of the five
    Box box;
    std::int32_t cursor;
    std::uint32_t helpId, flags, eventId;
    std::optional<std::string> text; // a tooltip's
    bool target;                     // the function or target is set
    bool data;
};

// An absent kind is switched on as the all-ones value. Any value that matches none of the five
// cases reaches "unknown" below.
const char* mouseKindName(std::optional<MouseRectKind> kind) {
    switch (kind.value_or(static_cast<MouseRectKind>(~0u))) {
    case MouseRectKind::EndOfList:
        return "end of list";
    case MouseRectKind::Parent:
        return "parent";
    case MouseRectKind::Child:
        return "child";
    case MouseRectKind::EndOfParent:
        return "end of parent";
    case MouseRectKind::Tooltip:
        return "tooltip";
    }
    return "unknown";
}

// Maps a raw value that is none of the five enumerators to none, so the JSON and the text print it
// as "unknown".
std::optional<MouseRectKind> knownMouseKind(MouseRectKind kind) {
    switch (kind) {
    case MouseRectKind::EndOfList:
    case MouseRectKind::Parent:
    case MouseRectKind::Child:
    case MouseRectKind::EndOfParent:
    case MouseRectKind::Tooltip:
        return kind;
    }
    return std::nullopt;
}

// The records of a loaded module.
struct Records {
    std::optional<std::string> gauge;
    std::uint32_t moduleId, moduleVersion, moduleFlags, priority;
    bool init, deinit;
    std::uint32_t headerVersion, headerSize, hostFlags;
    bool rootCell, mouseRects, serviceHandler;
    std::vector<ElementRecord> elements;
    // None when the header has no mouse list. An empty vector means a list with no entries, and
    // the JSON writes the two cases differently.
    std::optional<std::vector<MouseEntry>> mouseList; // none: the header has no list
    std::optional<std::string> tooltip;
};

// One per bitmap an element names that the file lacks. element is the element's walk index; kind
// and role are the words the element record uses.
struct MissingBitmap {
    std::int64_t bitmap;
    std::size_t element;
    const char* kind;
    const char* role;
};

// Built by inspect(). elementRecord and records() append to missing and errors as they go, so both
// lists follow the walk's order. records stays none for a file this build cannot load.
struct Inspection {
    std::string path;
    core::ModuleFile file;
    std::optional<Records> records; // none: a module of the other core::platform's format
    std::vector<MissingBitmap> missing;
    std::vector<std::string> errors;

    // Decides exit status 1 in runInspect: any missing bitmap or any error counts.
    bool flagged() const { return !missing.empty() || !errors.empty(); }
};

// Reading the records.

std::vector<NamedBitmap> bitmapsNamed(const Element& e, const core::ModuleFile& file) {
    // Widened before any + 1 is added. Example: an Icon with bitmapId 10 names 10 as "image 0" and
    // 11 as "image 1".
    const std::int64_t id = e.bitmapId;
    // A StringElement names no bitmap, and so does a kind value none of the cases match: named
    // stays empty, and the text form then prints "no bitmap".
    std::vector<std::pair<std::int64_t, const char*>> named;
    switch (e.kind) {
    case ElementKind::StaticImage:
    case ElementKind::Slider:
        named = {{id, "picture"}};
        break;
    case ElementKind::Needle:
        named = {{id, "needle"}};
        break;
    case ElementKind::Icon:
        named = {{id, "image 0"}, {id + 1, "image 1"}};
        break;
    case ElementKind::MovingImage:
        named = {{id, "picture"}, {id + 1, "mask"}};
        break;
    case ElementKind::Sprite:
        named = {{id, "texture"}, {id + 1, "mask"}};
        break;
    case ElementKind::StringElement:
        break;
    }
    std::vector<NamedBitmap> out;
    // present is whether file.findBitmap returns a non-null resource for that id.
    for (const auto& [bitmap, role] : named)
        out.push_back({bitmap, role, file.findBitmap(bitmap) != nullptr});
    return out;
}

// Copies the fields of the element's kind into plain values. Inconsistent needle tables are
// appended to `errors`, with `index` used only in those messages.
KindFields kindFields(const Element& e, std::size_t index, std::vector<std::string>& errors) {
    // Callback pointers are reduced to whether they are set.
    auto set = [](ElementCallback c) { return c != nullptr; };
    switch (e.kind) {
    case ElementKind::StaticImage:
        return {};
    case ElementKind::Needle: {
        const Needle& n = as<Needle>(e);
        // A count with no table is an error, and points then stays empty.
        if (n.pointCount > 0 && !n.nonlinearity)
            errors.push_back("element " + std::to_string(index) +
                             " counts nonlinearity points but has no table");
        // A count over the cap is an error too, and only the first kMaxNeedlePoints points are
        // listed. Example: a count of kMaxNeedlePoints + 5 gives one error and kMaxNeedlePoints
        // listed points, while pointCount still shows the full count.
        if (n.pointCount > core::kMaxNeedlePoints)
            errors.push_back("element " + std::to_string(index) + " has " +
                             std::to_string(n.pointCount) + " nonlinearity points; the first " +
                             std::to_string(core::kMaxNeedlePoints) + " are listed");
        std::vector<NonlinearityPoint> points;
        // The table is read only when its pointer is set, and std::min keeps the copy within the
        // cap.
        if (n.nonlinearity)
            points.assign(n.nonlinearity,
                          n.nonlinearity + std::min(n.pointCount, core::kMaxNeedlePoints));
        return NeedleFields{n.sourceVar.token, n.pointCount, std::move(points), set(n.callback)};
    }
    case ElementKind::StringElement: {
        const StringElement& s = as<StringElement>(e);
        return TextFields{{s.sourceVars[0].token, s.sourceVars[1].token, s.sourceVars[2].token},
                          s.boxSize,
                          s.foreColour,
                          s.backColour,
                          s.hiliteColour,
                          recordText(s.fontName, sizeof s.fontName),
                          s.fontWeight,
                          s.fontCharset,
                          s.textOptions,
                          set(s.callback)};
    }
    case ElementKind::Slider: {
        const Slider& s = as<Slider>(e);
        return SliderFields{s.sourceVarX.token, s.scaleX,         s.sourceVarY.token,
                            s.scaleY,           set(s.callbackX), set(s.callbackY)};
    }
    case ElementKind::Icon: {
        const Icon& i = as<Icon>(e);
        return IconFields{i.sourceVar.token, i.switchMode, i.imageCount, set(i.callback)};
    }
    case ElementKind::MovingImage: {
        const MovingImage& m = as<MovingImage>(e);
        return MovingImageFields{m.sourceVarX.token, m.minX,          m.maxX,
                                 m.sourceVarY.token, m.minY,          m.maxY,
                                 set(m.callbackX),   set(m.callbackY)};
    }
    case ElementKind::Sprite: {
        const Sprite& s = as<Sprite>(e);
        return SpriteFields{
            s.sourceVarX.token,   s.scaleX,          s.sourceVarY.token, s.scaleY,
            s.sourceVarRot.token, s.scaleRot,        s.textureScale,     set(s.callbackX),
            set(s.callbackY),     set(s.callbackRot)};
    }
    }
    // Reached for a raw kind that none of the cases match, which yields monostate.
    return {};
}

// Besides returning the record, this appends to inspection.missing and inspection.errors, so those
// lists take the order of the visits.
ElementRecord elementRecord(const core::ElementVisit& v, Inspection& inspection) {
    const Element& e = *v.element;
    ElementRecord r{v.index,
                    v.depth,
                    v.parentIndex,
                    core::knownKind(e.kind),
                    e.bitmapId,
                    {},
                    e.position,
                    e.centre,
                    e.drawFlags,
                    {},
                    0};
    // For an unknown kind the raw value is named in the error. bitmapsNamed and kindFields still
    // run, and they give no bitmaps and monostate for it.
    if (!r.kind)
        inspection.errors.push_back("element " + std::to_string(v.index) + " has unknown kind " +
                                    std::to_string(static_cast<std::uint32_t>(e.kind)));
    r.bitmaps = bitmapsNamed(e, inspection.file);
    for (const NamedBitmap& b : r.bitmaps)
        if (!b.present) inspection.missing.push_back({b.id, v.index, r.kindName(), b.role});
    r.fields = kindFields(e, v.index, inspection.errors);
    r.children = core::childCount(e);
    return r;
}

// The mouse list as the session read it: one walk, the session's.
std::optional<std::vector<MouseEntry>> mouseEntries(const core::GaugeSession& session) {
    // Keyed on the header's mouseRects pointer, so a header without a list gives none rather than
    // an empty list.
    if (!session.header().mouseRects) return std::nullopt;
    std::vector<MouseEntry> entries;
    std::size_t index = 0;
    // Iterates the list the session read rather than walking the header's pointer again. The
    // entries therefore match the faults collectErrors reports for the session.
    for (const MouseRect& r : session.mouseList()) {
        MouseEntry entry{index++,  knownMouseKind(r.kind), r.box,     r.cursor,
                         r.helpId, r.mouseFlags,           r.eventId, {},
                         false,    r.data != nullptr};
        // The target field is read as the tooltip text for a tooltip entry and as a function
        // pointer for any other kind. A tooltip's target flag stays false.
        if (r.kind == MouseRectKind::Tooltip)
            entry.text = recordText(r.target.tooltip);
        else
            entry.target = r.target.function != nullptr;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Must run while the session is open, since the header and module it reads belong to the loaded
// module. Faults are appended in this order: those of the elements, those of the walk, then those
// of the session.
Records records(const core::GaugeSession& session, const core::Host& host, Inspection& inspection) {
    const GaugeModule& module = session.module();
    const GaugeHeader& header = session.header();
    Records r{recordText(header.name),
              module.id,
              module.version,
              module.flags,
              module.priority,
              module.init != nullptr,
              module.deinit != nullptr,
              header.version,
              header.size,
              header.hostFlags,
              header.rootCell != nullptr,
              header.mouseRects != nullptr,
              header.serviceHandler != nullptr,
              {},
              {},
              {}};
    // Elements pushed before the walk reports a fault are kept, and the fault becomes one more
    // error line.
    const std::optional<std::string> fault =
        core::walkElementTree(core::rootElement(header), [&](const core::ElementVisit& v) {
            r.elements.push_back(elementRecord(v, inspection));
        });
    if (fault) inspection.errors.push_back(*fault);
    r.mouseList = mouseEntries(session);
    // The session's tooltip, if it has one, is converted from CP-1252 like every other record
    // text.
    if (session.tooltip()) r.tooltip = core::cp1252ToUtf8(*session.tooltip());
    // The session's faults are those of the mouse list it read.
    for (std::string& e : plan::collectErrors(session, host))
        inspection.errors.push_back(std::move(e));
    return r;
}

// Reads the file, and its records where this build loads the module. An
// error when the file cannot be read or the module not loaded.
ErrorOr<Inspection> inspect(const std::string& path) {
    // An unreadable file returns here as an error, which runInspect turns into exit status 2.
    core::ModuleFile file = TRY(core::readModuleFile(path));
    Inspection inspection{path, std::move(file), std::nullopt, {}, {}};
    // A file of the other platform's format skips loading. records stays none, and only its bitmap
    // resources are inspected below.
    if (core::loadableHere(inspection.file.format)) {
        core::prepareSound(core::SoundMode::Present);
        // Declared before the session, so the session, destroyed first, never outlives the host it
        // was opened with.
        core::Host host;
        // A module that cannot be opened is an error (exit status 2), not a flagged inspection.
        const std::unique_ptr<core::GaugeSession> session =
            TRY(core::GaugeSession::open(host, path));
        inspection.records = records(*session, host, inspection);
    }
    // Checked whether or not the module loaded, so a bitmap that cannot be drawn flags even a file
    // of the other format.
    for (const core::BitmapResource& b : inspection.file.bitmaps)
        if (b.problem)
            // render refuses a module with such a bitmap: here it is a fault too.
            inspection.errors.push_back("bitmap " +
                                        (b.name.empty() ? std::to_string(b.id) : b.name) +
                                        " cannot be drawn: " + *b.problem);
    // One line per fault, should two records say the same.
    std::vector<std::string> unique;
    // Keeps the first occurrence of each message in its original order. Example: the errors a, b,
    // a become a, b.
    for (std::string& e : inspection.errors)
        if (std::find(unique.begin(), unique.end(), e) == unique.end())
            unique.push_back(std::move(e));
    inspection.errors = std::move(unique);
    return inspection;
}

// Any format other than PE gets the ELF note.
const char* notLoadedNote(core::FileFormat format) {
    return format == core::FileFormat::Pe
               ? "a PE module loads only in the Windows build of gaugehost: its records are not "
                 "read here, only its bitmaps"
               : "an ELF module loads only in the Linux build of gaugehost: its records are not "
                 "read here, only its bitmaps";
}

// The JSON form.

Json number(double value) {
    // May return a JSON string rather than a number (numberText handles that case), so both forms
    // print a value alike.
    return plan::jsonNumber(value);
}

// An absent text is written as JSON null.
Json optionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json();
}

// Adds the kind's fields to the element's own object rather than nesting them. monostate adds
// nothing, so a StaticImage or an unknown kind has only the common keys.
void kindJson(const KindFields& fields, Json& out) {
    struct Writer {
        Json& out;
        void operator()(std::monostate) const {}
        void operator()(const NeedleFields& n) const {
            out["source"] = n.source;
            out["pointCount"] = n.pointCount;
            Json points = Json::array();
            for (const NonlinearityPoint& p : n.points)
                points.push_back({{"x", p.x}, {"y", p.y}, {"value", number(p.value)}});
            out["nonlinearity"] = std::move(points);
            out["callback"] = n.callback;
        }
        void operator()(const TextFields& s) const {
            out["sources"] = s.sources;
            // The box is written as a two-item array, width then height.
            out["box"] = {s.box.w, s.box.h};
            out["foreColour"] = s.foreColour;
            out["backColour"] = s.backColour;
            out["hiliteColour"] = s.hiliteColour;
            out["font"] = optionalText(s.font);
            out["fontWeight"] = s.fontWeight;
            out["fontCharset"] = s.fontCharset;
            out["textOptions"] = s.textOptions;
            out["callback"] = s.callback;
        }
        void operator()(const SliderFields& s) const {
            out["sourceX"] = s.sourceX;
            out["scaleX"] = number(s.scaleX);
            out["sourceY"] = s.sourceY;
            out["scaleY"] = number(s.scaleY);
            out["callbackX"] = s.callbackX;
            out["callbackY"] = s.callbackY;
        }
        void operator()(const IconFields& i) const {
            out["source"] = i.source;
            out["switchMode"] = i.switchMode;
            out["imageCount"] = i.imageCount;
            out["callback"] = i.callback;
        }
        void operator()(const MovingImageFields& m) const {
            out["sourceX"] = m.sourceX;
            out["minX"] = number(m.minX);
            out["maxX"] = number(m.maxX);
            out["sourceY"] = m.sourceY;
            out["minY"] = number(m.minY);
            out["maxY"] = number(m.maxY);
            out["callbackX"] = m.callbackX;
            out["callbackY"] = m.callbackY;
        }
        void operator()(const SpriteFields& s) const {
            out["sourceX"] = s.sourceX;
            out["scaleX"] = number(s.scaleX);
            out["sourceY"] = s.sourceY;
            out["scaleY"] = number(s.scaleY);
            out["sourceRot"] = s.sourceRot;
            out["scaleRot"] = number(s.scaleRot);
            // The texture scale is written as a two-item array, x then y.
            out["textureScale"] = {number(s.textureScale.x), number(s.textureScale.y)};
            out["callbackX"] = s.callbackX;
            out["callbackY"] = s.callbackY;
            out["callbackRot"] = s.callbackRot;
        }
    };
    std::visit(Writer{out}, fields);
}

Json elementJson(const ElementRecord& e) {
    Json out;
    out["index"] = e.index;
    out["depth"] = e.depth;
    // null when the walk gave no parent index.
    out["parent"] = e.parent ? Json(*e.parent) : Json();
    out["kind"] = e.kindName();
    out["bitmap"] = e.bitmap;
    Json named = Json::array();
    for (const NamedBitmap& b : e.bitmaps)
        named.push_back({{"id", b.id}, {"role", b.role}, {"present", b.present}});
    out["bitmaps"] = std::move(named);
    out["position"] = {e.position.x, e.position.y};
    out["centre"] = {e.centre.x, e.centre.y};
    out["drawFlags"] = e.drawFlags;
    kindJson(e.fields, out);
    out["children"] = e.children;
    return out;
}

Json mouseJson(const MouseEntry& r) {
    Json entry;
    entry["index"] = r.index;
    entry["kind"] = mouseKindName(r.kind);
    entry["box"] = {r.box.x, r.box.y, r.box.w, r.box.h};
    entry["cursor"] = r.cursor;
    entry["helpId"] = r.helpId;
    entry["flags"] = r.flags;
    entry["eventId"] = r.eventId;
    // The same target flag is written under "function" for a Child entry and under "target" for
    // the other kinds. A tooltip writes its text instead.
    if (r.kind == MouseRectKind::Tooltip)
        entry["text"] = optionalText(r.text);
    else if (r.kind == MouseRectKind::Child)
        entry["function"] = r.target;
    else
        entry["target"] = r.target;
    entry["data"] = r.data;
    return entry;
}

Json inspectionJson(const Inspection& in) {
    Json out = Json::object();
    out["file"] = in.path;
    out["format"] = in.file.formatName();
    if (const std::optional<Records>& r = in.records) {
        out["loaded"] = true;
        out["gauge"] = optionalText(r->gauge);
        out["module"] = {{"id", r->moduleId},
                         {"version", r->moduleVersion},
                         {"flags", r->moduleFlags},
                         {"priority", r->priority},
                         {"init", r->init},
                         {"deinit", r->deinit},
                         {"gauges", 1}};
        out["header"] = {{"version", r->headerVersion}, {"size", r->headerSize},
                         {"hostFlags", r->hostFlags},   {"rootCell", r->rootCell},
                         {"mouseList", r->mouseRects},  {"serviceHandler", r->serviceHandler}};
        Json elements = Json::array();
        for (const ElementRecord& e : r->elements)
            elements.push_back(elementJson(e));
        out["elements"] = std::move(elements);
        if (r->mouseList) {
            Json list = Json::array();
            for (const MouseEntry& m : *r->mouseList)
                list.push_back(mouseJson(m));
            out["mouseList"] = std::move(list);
        } else {
            // Written as an explicit null so that a header without a list differs from an empty
            // array.
            out["mouseList"] = nullptr;
        }
        out["tooltip"] = optionalText(r->tooltip);
    } else {
        out["loaded"] = false;
        out["note"] = notLoadedNote(in.file.format);
    }
    Json bitmaps = Json::array();
    for (const core::BitmapResource& b : in.file.bitmaps) {
        Json entry;
        // A resource is keyed by its name when it has one, and by its numeric id otherwise.
        if (b.name.empty())
            entry["id"] = b.id;
        else
            entry["name"] = b.name;
        // A bitmap that cannot be drawn has its problem in place of its size and colour fields.
        // Its byte count and language are written either way.
        if (b.problem) {
            entry["problem"] = *b.problem;
        } else {
            entry["width"] = b.width;
            entry["height"] = b.height;
            entry["bitsPerPixel"] = b.bitsPerPixel;
            entry["colours"] = b.colours;
        }
        entry["bytes"] = b.bytes;
        entry["language"] = b.language;
        bitmaps.push_back(std::move(entry));
    }
    out["resources"] = in.file.hasResources;
    out["bitmaps"] = std::move(bitmaps);
    // Written only when records were read, since no element was visited otherwise: an unloaded
    // module has no such key rather than an empty list.
    if (in.records) {
        Json missing = Json::array();
        for (const MissingBitmap& m : in.missing)
            missing.push_back(
                {{"bitmap", m.bitmap}, {"element", m.element}, {"kind", m.kind}, {"role", m.role}});
        out["missingBitmaps"] = std::move(missing);
    }
    // Already deduplicated by inspect().
    out["errors"] = in.errors;
    return out;
}

// The text form.

// A 0x00BBGGRR colour with all six digits.
std::string colour(std::uint32_t value) {
    // setw sets a minimum width of six digits. Example: 0xFF prints as 0x0000FF, and a value above
    // 0xFFFFFF prints with all its digits.
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << std::setw(6) << std::setfill('0') << value;
    return s.str();
}

// A number as the JSON form writes it, non-finite values unquoted.
std::string numberText(double value) {
    // A string result is printed without its JSON quotes, and anything else is printed as its JSON
    // dump.
    const Json j = number(value);
    return j.is_string() ? j.get<std::string>() : j.dump();
}

const char* yesNo(bool value) {
    return value ? "yes" : "no";
}

// A text in JSON quotes, or "none".
std::string quotedOrNone(const std::optional<std::string>& text) {
    // Dumped through Json, so the quotes and escapes match the JSON form.
    return text ? Json(*text).dump() : std::string("none");
}

// pad is the indent for the lines after an element's first line; a needle's points and the second
// lines of text and sprite fields use it.
void kindText(std::ostream& o, const KindFields& fields, const std::string& pad) {
    struct Writer {
        std::ostream& o;
        const std::string& pad;
        void operator()(std::monostate) const {}
        void operator()(const NeedleFields& n) const {
            o << "source " << n.source << ", callback " << yesNo(n.callback) << ", " << n.pointCount
              << " nonlinearity points";
            // Each point goes on its own line, two spaces deeper than the element's field lines.
            for (const NonlinearityPoint& p : n.points)
                o << '\n' << pad << "  (" << p.x << ", " << p.y << ") at " << numberText(p.value);
        }
        void operator()(const TextFields& s) const {
            o << "sources " << s.sources[0] << ", " << s.sources[1] << ", " << s.sources[2]
              << "; box " << s.box.w << "x" << s.box.h << "; callback " << yesNo(s.callback) << '\n'
              << pad << "colours fore " << colour(s.foreColour) << ", back " << colour(s.backColour)
              << ", hilite " << colour(s.hiliteColour) << "; font " << quotedOrNone(s.font)
              << ", weight " << s.fontWeight << ", charset " << s.fontCharset << "; options "
              << hex(s.textOptions, HexDigits::Upper);
        }
        void operator()(const SliderFields& s) const {
            o << "x: source " << s.sourceX << ", scale " << numberText(s.scaleX) << ", callback "
              << yesNo(s.callbackX) << "; y: source " << s.sourceY << ", scale "
              << numberText(s.scaleY) << ", callback " << yesNo(s.callbackY);
        }
        void operator()(const IconFields& i) const {
            o << "source " << i.source << ", switch mode " << i.switchMode << ", images "
              << i.imageCount << ", callback " << yesNo(i.callback);
        }
        void operator()(const MovingImageFields& m) const {
            o << "x: source " << m.sourceX << ", " << numberText(m.minX) << " to "
              << numberText(m.maxX) << ", callback " << yesNo(m.callbackX) << "; y: source "
              << m.sourceY << ", " << numberText(m.minY) << " to " << numberText(m.maxY)
              << ", callback " << yesNo(m.callbackY);
        }
        void operator()(const SpriteFields& s) const {
            o << "x: source " << s.sourceX << ", scale " << numberText(s.scaleX) << ", callback "
              << yesNo(s.callbackX) << "; y: source " << s.sourceY << ", scale "
              << numberText(s.scaleY) << ", callback " << yesNo(s.callbackY) << '\n'
              << pad << "rotation: source " << s.sourceRot << ", scale " << numberText(s.scaleRot)
              << ", callback " << yesNo(s.callbackRot) << "; texture scale "
              << numberText(s.textureScale.x) << " x " << numberText(s.textureScale.y);
        }
    };
    std::visit(Writer{o, pad}, fields);
}

void elementText(std::ostream& o, const ElementRecord& e) {
    // Two spaces per tree level. Example: depth 2 gives a 4-space indent, and pad is 6 + 4 = 10
    // spaces.
    const std::string indent(2 * static_cast<std::size_t>(e.depth), ' ');
    const std::string pad = std::string(6, ' ') + indent;
    o << "  " << e.index << "  " << indent << e.kindName() << " at (" << e.position.x << ", "
      << e.position.y << "), centre (" << e.centre.x << ", " << e.centre.y << "), draw flags "
      << hex(e.drawFlags, HexDigits::Upper) << '\n';
    o << pad;
    if (e.bitmaps.empty()) {
        o << "no bitmap";
        // When no bitmap is named, a raw field other than kNoBitmap is still shown. This covers a
        // StringElement, or an unknown kind, whose field holds a number.
        if (e.bitmap != kNoBitmap) o << " (bitmap field " << e.bitmap << ")";
    } else {
        o << (e.bitmaps.size() == 1 ? "bitmap " : "bitmaps ");
        for (std::size_t i = 0; i < e.bitmaps.size(); ++i) {
            const NamedBitmap& b = e.bitmaps[i];
            o << (i ? ", " : "") << b.id << " (" << b.role << ")";
            if (!b.present) o << " MISSING";
        }
    }
    o << '\n' << pad;
    // An unknown kind prints "fields unknown". A StaticImage has no fields at all, so it prints
    // "no callback", and every other kind goes through kindText.
    if (!e.kind)
        o << "fields unknown";
    else if (*e.kind == ElementKind::StaticImage)
        o << "no callback";
    else
        kindText(o, e.fields, pad);
    o << '\n';
}

void mouseText(std::ostream& o, const MouseEntry& r) {
    std::string kind = mouseKindName(r.kind);
    // Padded to 13 characters, the length of "end of parent", so the box column lines up; max
    // leaves any longer name whole.
    kind.resize(std::max<std::size_t>(kind.size(), 13), ' ');
    o << "  " << r.index << "  " << kind << "  box (" << r.box.x << ", " << r.box.y << ", "
      << r.box.w << ", " << r.box.h << "), cursor " << r.cursor << ", help " << r.helpId
      << ", flags " << hex(r.flags, HexDigits::Upper) << ", event " << r.eventId;
    if (r.kind == MouseRectKind::Tooltip)
        o << ", text " << quotedOrNone(r.text);
    else if (r.kind == MouseRectKind::Child)
        o << ", function " << yesNo(r.target);
    else
        o << ", target " << yesNo(r.target);
    o << ", data " << yesNo(r.data) << '\n';
}

std::string inspectionText(const Inspection& in) {
    std::ostringstream o;
    o << "file: " << in.path << " (" << in.file.formatName() << ")\n";
    if (!in.records) {
        o << "records: not read: " << notLoadedNote(in.file.format) << '\n';
    } else {
        const Records& r = *in.records;
        o << "gauge: " << quotedOrNone(r.gauge) << '\n';
        o << "module: id " << r.moduleId << ", version " << hex(r.moduleVersion, HexDigits::Upper)
          << ", flags " << hex(r.moduleFlags, HexDigits::Upper) << ", priority " << r.priority
          << ", init " << yesNo(r.init) << ", deinit " << yesNo(r.deinit) << ", gauges 1\n";
        o << "header: version " << hex(r.headerVersion, HexDigits::Upper) << ", size "
          << r.headerSize << ", host flags " << hex(r.hostFlags, HexDigits::Upper) << ", root cell "
          << yesNo(r.rootCell) << ", mouse list " << yesNo(r.mouseRects) << ", service handler "
          << yesNo(r.serviceHandler) << '\n';
        o << "elements, in drawing order (" << r.elements.size() << "):\n";
        for (const ElementRecord& e : r.elements)
            elementText(o, e);
        if (!r.mouseList) {
            o << "mouse list: none\n";
        } else {
            o << "mouse list (" << r.mouseList->size() << " entries):\n";
            for (const MouseEntry& m : *r.mouseList)
                mouseText(o, m);
        }
        o << "tooltip: " << quotedOrNone(r.tooltip) << '\n';
    }
    // Without resources, the loop below prints nothing, since the file then lists no bitmaps to
    // show.
    if (!in.file.hasResources)
        o << "bitmap resources: none (the file has no resources)\n";
    else
        o << "bitmap resources (" << in.file.bitmaps.size() << "):\n";
    for (const core::BitmapResource& b : in.file.bitmaps) {
        o << "  " << (b.name.empty() ? std::to_string(b.id) : quotedOrNone(b.name));
        if (b.problem)
            o << "  cannot be drawn: " << *b.problem;
        else
            o << "  " << b.width << "x" << b.height << ", " << b.bitsPerPixel << " bits per pixel, "
              << b.colours << " colours";
        o << ", " << b.bytes << " bytes, language " << b.language << '\n';
    }
    // As in the JSON, the missing-bitmap section appears only when records were read.
    if (in.records) {
        if (in.missing.empty()) {
            o << "missing bitmaps: none\n";
        } else {
            o << "missing bitmaps (" << in.missing.size() << "):\n";
            for (const MissingBitmap& m : in.missing)
                o << "  " << m.bitmap << "  " << m.role << " of element " << m.element << " ("
                  << m.kind << ")\n";
        }
    }
    // The errors section appears only when there is at least one error.
    if (!in.errors.empty()) {
        o << "errors (" << in.errors.size() << "):\n";
        for (const std::string& e : in.errors)
            o << "  " << e << '\n';
    }
    return o.str();
}

} // namespace

std::unique_ptr<CommandOf<InspectOptions>> inspectCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "inspect", "List a module's records as the host reads them, and its bitmaps");
    CLI::Option* module =
        app->add_option("MODULE")->description("Path of the module file (.gau)")->required();
    CLI::Option* json =
        app->add_flag("--json")->description("Print one JSON object instead of text");
    CLI::Option* callLimit = addCallLimitOption(*app);
    app->footer(
        "The records are read once the module is loaded and initialised, before the first frame. "
        "Every bitmap an element names is checked against the file's bitmap resources: an Icon "
        "names bitmapId and bitmapId + 1, a MovingImage or Sprite its picture bitmapId and mask "
        "bitmapId + 1, a StringElement none, the other kinds bitmapId.\n"
        "A module of the other core::platform's format (a PE file for the Linux build, an ELF file "
        "for "
        "the Windows one) cannot be loaded: only its bitmaps are listed.\n"
        "Exit status: 0; 1 if a named bitmap is missing, a bitmap cannot be drawn or the records "
        "are faulty; 2 for a bad argument or a file that cannot be read or loaded.");
    // Read only after CLI11 has parsed the command line. goOn is false because inspect has no
    // panel to go on with. CommandOf runs the inspection in a watched child, because
    // InspectOptions has a watch.
    auto read = [=]() -> ErrorOr<InspectOptions> {
        CommandWatch watch = TRY(readCallLimit(*callLimit, false));
        return InspectOptions{module->as<std::string>(), json->count() > 0, std::move(watch)};
    };
    return std::make_unique<CommandOf<InspectOptions>>(app, read, runInspect);
}

// Reads the whole inspection before printing anything, so a file that cannot be read or loaded
// prints no partial report, only one line on `err`.
int runInspect(const InspectOptions& options, std::ostream& out, std::ostream& err) {
    ErrorOr<Inspection> inspection = inspect(options.module);
    if (inspection.isError()) {
        err << "gaugehost inspect: " << inspection.error().message << '\n';
        return plan::kExitBadUsage;
    }
    if (options.json)
        out << inspectionJson(inspection.value()).dump() << '\n';
    else
        out << inspectionText(inspection.value());
    // Status 1 when any bitmap is missing or any error was found, and 0 otherwise, in either
    // output form.
    return inspection.value().flagged() ? plan::kExitFoundProblems : plan::kExitOk;
}

} // namespace k729::commands
