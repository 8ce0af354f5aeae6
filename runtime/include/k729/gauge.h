// The vocabulary a gauge is written in: its elements as rows, top-down in
// drawing order, with the links, the header and the exported record made for
// them; callbacks that take their own element type; the refresh list by name.
//
//   double lampValue(Icon& lamp) { return lamp.sourceVar.value; }
//
//   constinit auto gauge = makeGauge(header(kName, mouseRects, Service::handle),
//       image(kBackground.id),                                                // background
//       icon(kLamp.id, {0, 0}, kGenerator2, bright<lampValue>),               // lamp
//       text({2, 6}, {40, 19}, kLabelLook, {}, "GEN2%200.0f", single<0>));    // label
//   static_assert(gauge.kCount == 3);
//
// The moving kinds name each driven axis as {source, scale or range, callback},
// an axis that never moves as stillX<Kind> or stillY<Kind>:
//
//   slider(kVerticalBar.id, {86, 70}, {.source = kFdRoll, .callback = bright<barX>},
//   stillY<Slider>)
//   ...
//   K729_MODULE(k729::buttons::gauge);
//
// The host variables and key events are named in k729/aircraft.h; the
// machinery behind the rows is in k729/detail/gauge_rows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "k729/aircraft.h"
#include "k729/detail/gauge_rows.h"
#include "k729/element.h"
#include "k729/host_calls.h"
#include "k729/mouse.h"
#include "k729/service.h"
#include "k729/text.h"

namespace k729 {

// --- Callbacks ------------------------------------------------------------
// A gauge writes `double f(Icon&)`; the frame hands it its own element and,
// unless the row says `keepFlags`, adds BrightFlag on every call first.

// A callback of one element kind: a row of another kind refuses it.
template <class Kind> struct Callback {
    ElementCallback function = nullptr;
    // For a record written out field by field.
    constexpr operator ElementCallback() const { return function; }
};

template <auto Body>
inline constexpr Callback<typename detail::CallbackOf<Body>::ElementType> bright{
    &detail::CallbackOf<Body>::bright};
// The exception: a callback that leaves drawFlags as they are.
template <auto Body>
inline constexpr Callback<typename detail::CallbackOf<Body>::ElementType> keepFlags{
    &detail::CallbackOf<Body>::keepFlags};

// --- Rows -----------------------------------------------------------------
// A row is a kind record; the gauge fills in its kind (from its type), its
// gauge, its links, its failure list and its declared flags.

constexpr Element at(std::int32_t bitmapId, Point position = {0, 0}, Point centre = {0, 0}) {
    return Element{.bitmapId = bitmapId, .position = position, .centre = centre};
}

constexpr StaticImage image(std::int32_t bitmapId, Point position = {0, 0}) {
    return StaticImage{.base = at(bitmapId, position)};
}

constexpr Icon icon(std::int32_t bitmapId, Point position, VarToken source,
                    Callback<Icon> callback = {}) {
    return Icon{.base = at(bitmapId, position),
                .sourceVar = moduleVar(source),
                .switchMode = kIconSwitchMode,
                .imageCount = kIconImageCount,
                .callback = callback.function};
}

// An axis driven by a source variable and moved `scale` pixels (or, for a
// sprite's rotation, degrees) per unit.
template <class Kind> struct ScaledAxis {
    VarToken source = 0;
    double scale = 0.0;
    Callback<Kind> callback = {};
};

// A moving image's axis: its value between `min` and `max` picks the part of
// the picture that shows in the window.
struct RangedAxis {
    VarToken source = 0;
    double min = 0.0, max = 0.0;
    Callback<MovingImage> callback = {};
};

// Needle: drawn along its bitmap's +x axis from the pivot `centre`, standing
// at `position`; the table turns its value into a direction, in the table's
// own order.
template <std::size_t N>
constexpr Needle needle(std::int32_t bitmapId, Point position, Point centre, VarToken source,
                        const NonlinearityPoint (&table)[N], Callback<Needle> callback) {
    return Needle{.base = at(bitmapId, position, centre),
                  .sourceVar = moduleVar(source),
                  .nonlinearity = table,
                  .pointCount = static_cast<std::uint32_t>(N),
                  .callback = callback.function};
}

// Slider: the picture moves by each axis' value times its scale.
constexpr Slider slider(std::int32_t bitmapId, Point position, ScaledAxis<Slider> x,
                        ScaledAxis<Slider> y) {
    return Slider{.base = at(bitmapId, position),
                  .sourceVarX = moduleVar(x.source),
                  .scaleX = x.scale,
                  .sourceVarY = moduleVar(y.source),
                  .scaleY = y.scale,
                  .callbackX = x.callback.function,
                  .callbackY = y.callback.function};
}

// Moving image: the picture `bitmapId` seen through its mask `bitmapId` + 1.
constexpr MovingImage movingImage(std::int32_t bitmapId, Point position, RangedAxis x,
                                  RangedAxis y) {
    return MovingImage{.base = at(bitmapId, position),
                       .sourceVarX = moduleVar(x.source),
                       .minX = x.min,
                       .maxX = x.max,
                       .sourceVarY = moduleVar(y.source),
                       .minY = y.min,
                       .maxY = y.max,
                       .callbackX = x.callback.function,
                       .callbackY = y.callback.function};
}

// Sprite: the texture `bitmapId` behind its mask `bitmapId` + 1, shifted and
// turned about `centre` of its window.
inline constexpr TextureScale kUnscaledTexture = {1.0f, 1.0f};
constexpr Sprite sprite(std::int32_t bitmapId, Point position, Point centre, ScaledAxis<Sprite> x,
                        ScaledAxis<Sprite> y, ScaledAxis<Sprite> rotation) {
    return Sprite{.base = at(bitmapId, position, centre),
                  .sourceVarX = moduleVar(x.source),
                  .scaleX = x.scale,
                  .sourceVarY = moduleVar(y.source),
                  .scaleY = y.scale,
                  .sourceVarRot = moduleVar(rotation.source),
                  .scaleRot = rotation.scale,
                  .textureScale = kUnscaledTexture,
                  .callbackX = x.callback.function,
                  .callbackY = y.callback.function,
                  .callbackRot = rotation.callback.function};
}

// Callback bodies that pass an element's own source value on unchanged.
template <class Kind> double ownValue(Kind& element) {
    return element.sourceVar.value;
}
template <class Kind> double ownX(Kind& element) {
    return element.sourceVarX.value;
}
template <class Kind> double ownY(Kind& element) {
    return element.sourceVarY.value;
}

// An axis bound to no variable (token 0, scale or range 0) whose callback
// passes its own value, 0, on: the picture stays put along it.
template <class Kind, auto Body>
inline constexpr typename detail::AxisOf<Kind>::Type stillAxis{.callback = bright<Body>};
template <class Kind> inline constexpr auto stillX = stillAxis<Kind, ownX<Kind>>;
template <class Kind> inline constexpr auto stillY = stillAxis<Kind, ownY<Kind>>;

// A text element: the record the host sees, then what its callback prints.
// The rule reads the value to print; it never shows or hides the element.
struct TextRow {
    StringElement element;
    TextFormat<double> format;
    TextRule rule;
};

// A text that comes and goes: shown while `shown` holds for the value its
// rule read, tested on every call. The text is rewritten either way, so it is
// current the moment the element shows again.
using ShownWhen = bool (*)(double value);
struct ShownTextRow {
    StringElement element;
    TextFormat<double> format;
    TextRule rule;
    ShownWhen shown;
};

// A text element whose callback is the gauge's own.
constexpr StringElement text(Point position, Extent box, const TextLook& look,
                             const VarToken (&sources)[3], Callback<StringElement> callback) {
    StringElement element{
        .base = at(kNoBitmap, position),
        .sourceVars = {moduleVar(sources[0]), moduleVar(sources[1]), moduleVar(sources[2])},
        .boxSize = box,
        .foreColour = look.fore,
        .backColour = look.back,
        .hiliteColour = look.hilite,
        .fontWeight = look.weight,
        .fontCharset = kTextCharset,
        .textOptions = kTextOptions,
        .callback = callback.function};
    detail::copyFontName(element.fontName, look.font);
    return element;
}

// A text element that prints `rule`'s value through `format`, always shown.
constexpr TextRow text(Point position, Extent box, const TextLook& look,
                       const VarToken (&sources)[3], TextFormat<double> format, TextRule rule) {
    return {.element = text(position, box, look, sources,
                            Callback<StringElement>{detail::textCallback<TextRow>}),
            .format = format,
            .rule = rule};
}

// The same, shown while `shown` holds for the value.
constexpr ShownTextRow text(Point position, Extent box, const TextLook& look,
                            const VarToken (&sources)[3], TextFormat<double> format, TextRule rule,
                            ShownWhen shown) {
    return {.element = text(position, box, look, sources,
                            Callback<StringElement>{detail::textCallback<ShownTextRow>}),
            .format = format,
            .rule = rule,
            .shown = shown};
}

// A row drawn `Depth` levels under the root, in a tree (see Gauge below).
template <int Depth, class Row> constexpr detail::Nested<Depth, Row> under(Row row) {
    return {row};
}

// The fields of the header that differ from gauge to gauge.
struct HeaderFields {
    const char* name;
    MouseRectList mouseRects;
    ServiceRoutine serviceHandler;
};
constexpr HeaderFields header(const char* name, MouseRectList mouseRects,
                              ServiceRoutine serviceHandler) {
    return {name, mouseRects, serviceHandler};
}

// --- The gauge ------------------------------------------------------------
// One static record: the header, the root cell, the rows and their links. A
// row without a depth is the one child of the row above it (a chain); rows
// wrapped in `under<N>` form a tree written in drawing order, root at 0.

template <class... Rows> struct Gauge {
    static constexpr std::size_t kCount = sizeof...(Rows);
    static_assert(kCount > 0, "a gauge has at least its root");

    GaugeHeader header;
    Element* rootCell;
    // Every row but the root sits in one child list; each list ends in null.
    Element* links[2 * kCount];
    detail::GaugeRows<std::index_sequence_for<Rows...>, Rows...> rows;

    constexpr Gauge(HeaderFields fields, Rows... rowList)
        : header(detail::headerRecord(fields.name, fields.mouseRects, fields.serviceHandler,
                                      &rootCell)),
          rootCell(nullptr), links{}, rows(rowList...) {
        Element* bases[kCount] = {};
        int depths[kCount] = {};
        fill(bases, depths, std::index_sequence_for<Rows...>{});
        rootCell = bases[0];
        std::size_t next = 0;
        for (std::size_t i = 0; i < kCount; ++i) {
            bases[i]->children = nullptr;
            std::size_t first = next;
            for (std::size_t j = i + 1; j < kCount && depths[j] > depths[i]; ++j)
                if (depths[j] == depths[i] + 1) links[next++] = bases[j];
            if (next == first) continue;
            links[next++] = nullptr;
            bases[i]->children = &links[first];
        }
    }

private:
    template <std::size_t... I>
    constexpr void fill(Element* (&bases)[kCount], int (&depths)[kCount],
                        std::index_sequence<I...>) {
        ((bases[I] = &prepare<I, Rows>(), depths[I] = depthOf<I, Rows>()), ...);
        if (depths[0] != 0) detail::depthError();
        for (std::size_t i = 1; i < kCount; ++i)
            if (depths[i] < 1 || depths[i] > depths[i - 1] + 1) detail::depthError();
    }
    template <std::size_t I, class Row> static constexpr int depthOf() {
        using Traits = detail::RowTraits<Row>;
        return Traits::depth < 0 ? static_cast<int>(I) : Traits::depth;
    }
    template <std::size_t I, class Row> constexpr Element& prepare() {
        using Traits = detail::RowTraits<Row>;
        Element& base = Traits::base(static_cast<detail::RowSlot<I, Row>&>(rows).row);
        base.kind = kindOf<typename Traits::Record>();
        base.gauge = &header;
        base.failureList = kNoFailures;
        base.drawFlags = kDeclaredDrawFlags;
        return base;
    }
};

// A gauge whose elements are made at run time (by its install): the header
// and an empty root cell.
struct LooseGauge {
    GaugeHeader header;
    Element* rootCell;
    constexpr LooseGauge(HeaderFields fields)
        : header(detail::headerRecord(fields.name, fields.mouseRects, fields.serviceHandler,
                                      &rootCell)),
          rootCell(nullptr) {}
};

template <class... Rows> constexpr Gauge<Rows...> makeGauge(HeaderFields fields, Rows... rows) {
    return Gauge<Rows...>(fields, rows...);
}

// --- The refresh list -----------------------------------------------------
// Looked up in order at every pre-update; read by the names of `Names`, an
// enum whose values count from 0.

template <class Names, std::size_t N> struct RefreshList {
    ModuleVar vars[N];
    ModuleVar& operator[](Names name) { return vars[static_cast<std::size_t>(name)]; }
    double value(Names name) const { return vars[static_cast<std::size_t>(name)].value; }
    ModuleVar* begin() { return vars; }
    ModuleVar* end() { return vars + N; }
};
// The handler walks it as the bare records.
static_assert(sizeof(RefreshList<int, 3>) == 3 * sizeof(ModuleVar));

// --- Rules the gauges share ------------------------------------------------

// `value` held within -limit..limit. Both comparisons are strict, so the
// limits pass as they are and a value that is not a number passes unchanged.
constexpr double clampStrict(double value, double limit) {
    if (value > limit) value = limit;
    if (value < -limit) value = -limit;
    return value;
}

// The row of a table whose `name` is `name` (a gauge built from one row of
// its folder's table); null when none is.
template <class Row, std::size_t N>
constexpr const Row* findByName(const Row (&rows)[N], std::string_view name) {
    for (const Row& row : rows)
        if (name == row.name) return &row;
    return nullptr;
}

} // namespace k729

// The module's exported record around the gauge's header: the one line at the
// end of every gauge source, outside any namespace.
#define K729_MODULE(gauge)                                                                         \
    constinit k729::GaugeModule Linkage =                                                          \
        k729::gaugeModule(&(gauge).header, k729::moduleInit, k729::moduleDeinit)
