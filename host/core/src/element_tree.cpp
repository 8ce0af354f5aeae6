/*
 * Walks a gauge's element tree depth-first from its root, calling the visitor once per element in
 * pre-order with a running index, its depth and its parent, and stops at the first fault. The
 * Walker keeps the ancestor chain in a fixed array indexed by depth. That chain supplies each
 * element's parent and lets the walk spot a child list that leads back to an ancestor. Faults are
 * a tree too deep, too many elements, a cycle, or a child list with no null end within
 * kMaxChildren entries; they come back as text, with elements named through the optional namer.
 * kindName and knownKind share one switch to tell the listed kinds from any other value.
 */
#include "k729core/element_tree.h"

#include <algorithm>
#include <array>
#include <utility>

namespace k729::core {
namespace {

class Walker {
public:
    Walker(const ElementVisitor& visit, const ElementNamer& name) : visit_(visit), name_(name) {}

    // False once a fault has stopped the walk.
    bool walk(Element* element, int depth) {
        // Depth kMaxElementDepth itself is still walked; ancestors_ has kMaxElementDepth + 1
        // slots, so the store into it below stays in range.
        if (depth > kMaxElementDepth)
            return fail("element tree deeper than " + std::to_string(kMaxElementDepth) + " levels");
        const auto level = static_cast<std::size_t>(depth);
        const Ancestor* above = ancestors_.data() + level;
        const Ancestor* first = ancestors_.data();
        // Only slots below the current level belong to this branch; deeper slots may hold entries
        // from branches already left, so the search stops at above. At level 0 nothing is
        // searched, so a match implies above[-1] exists.
        if (std::any_of(first, above, [&](const Ancestor& a) { return a.first == element; })) {
            const auto& [parent, parentIndex] = above[-1];
            return fail("element tree has a cycle: the child list of " +
                        nameOf(*parent, parentIndex) + " leads back to an element above it");
        }
        // The limit counts the whole tree, not one level, and is checked before an index is taken,
        // so indices run from 0 to kMaxElementsPerFrame - 1.
        if (count_ == kMaxElementsPerFrame)
            return fail("element tree has more than " + std::to_string(kMaxElementsPerFrame) +
                        " elements");
        const std::size_t index = count_++;
        ElementVisit visit{element, nullptr, std::nullopt, index, depth};
        if (level > 0) {
            visit.parent = above[-1].first;
            visit.parentIndex = above[-1].second;
        }
        visit_(visit);

        if (!element->children) return true;
        // Stored after the visit, so each child walked below sees this element as its parent;
        // siblings later reuse the same slot.
        ancestors_[level] = {element, index};
        bool going = true;
        // Ends on a null entry, on a child's fault, or after kMaxChildren entries with no null.
        // For children {a, b, null}, a and then b are walked before the loop stops.
        for (std::size_t i = 0; going; ++i) {
            if (i == kMaxChildren) {
                going = fail("the child list of " + nameOf(*element, index) +
                             " has no end within " + std::to_string(kMaxChildren) + " entries");
                break;
            }
            Element* child = element->children[i];
            if (!child) break;
            going = walk(child, depth + 1);
        }
        return going;
    }

    // A reference, so walkElementTree can move the message out.
    std::optional<std::string>& fault() { return fault_; }

private:
    using Ancestor = std::pair<const Element*, std::size_t>;

    bool fail(std::string what) {
        fault_ = std::move(what);
        return false;
    }

    std::string nameOf(const Element& element, std::size_t index) const {
        return name_ ? name_(element, index) : "element " + std::to_string(index);
    }

    // Held by reference: the visitor and namer must outlive the Walker, as they do inside
    // walkElementTree.
    const ElementVisitor& visit_;
    const ElementNamer& name_;
    // The elements above the one walked at each depth: at most the depth
    // allowed, so a fixed array, as the walk runs for every gauge each frame.
    std::array<Ancestor, kMaxElementDepth + 1> ancestors_{};
    std::size_t count_ = 0;
    std::optional<std::string> fault_;
};

} // namespace

// Any value outside the listed kinds gets unknown; knownKind passes nullptr to tell the two apart.
const char* kindName(ElementKind kind, const char* unknown) {
    switch (kind) {
    case ElementKind::StaticImage:
        return "StaticImage";
    case ElementKind::Needle:
        return "Needle";
    case ElementKind::StringElement:
        return "StringElement";
    case ElementKind::Slider:
        return "Slider";
    case ElementKind::Icon:
        return "Icon";
    case ElementKind::MovingImage:
        return "MovingImage";
    case ElementKind::Sprite:
        return "Sprite";
    }
    return unknown;
}

std::optional<ElementKind> knownKind(ElementKind kind) {
    if (kindName(kind, nullptr)) return kind;
    return std::nullopt;
}

Element* rootElement(const GaugeHeader& header) {
    return header.rootCell ? *header.rootCell : nullptr;
}

std::optional<std::string> walkElementTree(Element* root, const ElementVisitor& visit,
                                           const ElementNamer& name) {
    // A null root visits nothing and is no fault.
    if (!root) return std::nullopt;
    Walker walker(visit, name);
    walker.walk(root, 0);
    return std::move(walker.fault());
}

// Stops at the same kMaxChildren limit as the walk, but reports no fault when no null is found.
std::size_t childCount(const Element& element) {
    std::size_t count = 0;
    if (element.children)
        while (count < kMaxChildren && element.children[count])
            ++count;
    return count;
}

} // namespace k729::core
