// The machinery behind the gauge vocabulary (k729/gauge.h): how a callback is
// wrapped for its element kind, how a row is found inside the gauge's record
// and linked into the tree, and the text rows' callbacks. A gauge is written
// with gauge.h alone; nothing here is meant to be named in a gauge source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "k729/element.h"
#include "k729/mouse.h"
#include "k729/text.h"

namespace k729 {
template <class Kind> struct ScaledAxis;
struct RangedAxis;
} // namespace k729

namespace k729::detail {

// `double f(Kind&)` as the host calls it: through an `Element*`, adding
// BrightFlag first unless the row says `keepFlags`.
template <auto Body> struct CallbackOf;
template <class Kind, double (*Body)(Kind&)> struct CallbackOf<Body> {
    using ElementType = Kind;
    static double K729_CALL bright(Element* element) {
        markBright(*element);
        return Body(as<Kind>(*element));
    }
    static double K729_CALL keepFlags(Element* element) { return Body(as<Kind>(*element)); }
};

// A row `Depth` levels under the root, in a tree.
template <int Depth, class Row> struct Nested { Row row; };

// How the gauge reaches a row: the kind record it is and its base fields.
template <class Row> struct RowTraits {
    using Record = Row;
    static constexpr int depth = -1; // the chain decides
    static constexpr Element& base(Row& row) { return row.base; }
};
// A text row: its element, then what its callback prints.
template <class Row>
requires requires(Row& row) {
    row.element.base;
}
struct RowTraits<Row> {
    using Record = decltype(Row::element);
    static constexpr int depth = -1;
    static constexpr Element& base(Row& row) { return row.element.base; }
};
template <int Depth, class Row> struct RowTraits<Nested<Depth, Row>> {
    using Record = typename RowTraits<Row>::Record;
    static constexpr int depth = Depth;
    static constexpr Element& base(Nested<Depth, Row>& nested) {
        return RowTraits<Row>::base(nested.row);
    }
};

// Each row in a slot of its own, so that rows of one type stay apart.
template <std::size_t I, class Row> struct RowSlot { Row row; };
template <class Indices, class... Rows> struct GaugeRows;
template <std::size_t... I, class... Rows>
struct GaugeRows<std::index_sequence<I...>, Rows...> : RowSlot<I, Rows>... {
    constexpr GaugeRows(Rows... rows) : RowSlot<I, Rows>{rows}... {}
};

// The record the host reads, its root cell at `rootCell`.
constexpr GaugeHeader headerRecord(const char* name, MouseRectList mouseRects,
                                   ServiceRoutine serviceHandler, Element** rootCell) {
    return {.version = kHeaderVersion,
            .name = name,
            .rootCell = rootCell,
            .size = kHeaderSize,
            .mouseRects = mouseRects,
            .serviceHandler = serviceHandler};
}

constexpr void copyFontName(char (&to)[32], const char* from) {
    for (std::size_t i = 0; i + 1 < sizeof to && from[i]; ++i)
        to[i] = from[i];
}

// Every text row's callback: BrightFlag, the text rewritten from the row's
// rule, 0 returned; a row with a `shown` predicate also shows or hides its
// element by the value, on every call.
template <class Row> double K729_CALL textCallback(Element* element) {
    markBright(*element);
    static_assert(std::is_standard_layout_v<Row> && offsetof(Row, element) == 0);
    Row& row = *reinterpret_cast<Row*>(element);
    const double value = row.rule(row.element);
    writeText(row.element, row.format, value);
    if constexpr (requires { row.shown; }) setHidden(*element, !row.shown(value));
    return 0.0;
}

// The axis record of a kind: a moving image's is a range, the others' a scale.
template <class Kind> struct AxisOf { using Type = ScaledAxis<Kind>; };
template <> struct AxisOf<MovingImage> { using Type = RangedAxis; };

// Not constexpr: a tree that skips a level does not compile.
inline void depthError() {}

} // namespace k729::detail
