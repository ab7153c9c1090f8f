// Layout checks on the UI as it is laid out for one screen size: what a person would see as cut
// off or crowded, found from the toolkit's own rectangles and the measured text.
//
//   auto problems = engine::AuditUiLayout(world, 1080, 2340);
//   for (auto& p : problems) std::cout << p.Describe() << "\n";
//
// Looked at: visible labels (a text run drawn with some opacity) and visible controls (enabled
// selectables such as buttons).
//  - TextOverflow: a label's measured text block is larger than its rectangle.
//  - Overlap: the rectangles of two labels or controls intersect, neither inside the other in
//    the hierarchy (a button's own label is fine). A picture covering the whole screen (the dim
//    backdrop of a dialog) starts a new layer: what is drawn before it is behind, not crowded.
//  - OffScreen: a control's rectangle or a label's text is not wholly on the screen.
// Objects named in `decoration` (by path, with everything under them) are left out of the
// overlap check: pieces meant to sit on others.
#pragma once

#include <string>
#include <vector>

#include "platform/input/input_event.h"

namespace engine {

class World;
class GameObject;

enum class UiProblemKind { TextOverflow, Overlap, OffScreen };

struct UiLayoutProblem {
    UiProblemKind kind = UiProblemKind::Overlap;
    std::string object, other;   // paths; `other` only for overlaps
    ScreenRect rect, otherRect;  // the label's rectangle (or a control's), pixels
    ScreenRect text;             // the measured text, for text problems
    std::string Describe() const;
};

struct UiAuditOptions {
    std::vector<std::string> decoration;  // object paths
    float tolerance = 1;                  // pixels of overlap or overflow that are not a problem
};

// Lays the UI out for a screen of that size (it stays laid out so) and lists the problems.
std::vector<UiLayoutProblem> AuditUiLayout(World& world, float screenWidth, float screenHeight,
                                           const UiAuditOptions& options = {});

}  // namespace engine
