#pragma once
// The width a column title asks for. Titles carry leading and trailing blanks to widen their columns
// to the figures shown below them; the blanks were counted in half-width cells, each as wide as a
// digit, every byte of the title one cell (a full-width character two). In a proportional font a blank
// is far narrower than a digit, so a padded title is measured with its blanks as digits and never
// narrower than its cells in digits; a title without blanks is measured as it is drawn.

#include <cstdint>
#include <functional>

namespace ui::controls {

// `measure` gives the width of a text in the title's font (0 for an empty text).
int32_t paddedTitleExtent(const char* title, const std::function<int32_t(const char*)>& measure);

}  // namespace ui::controls
