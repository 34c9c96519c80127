/*
 * Maps a selector number to the display field it edits, so reading and picking share one lookup,
 * and derives cell colours from the display mode. The display is changed only through
 * pickGreekSelector's checks.
 */
#include "panes/contracts/multileg/greek_panel_choices.h"

namespace multileg {

namespace {

constexpr platform::gfx::COLORREF kMissingColour = 0x808080;
constexpr platform::gfx::COLORREF kPositiveColour = 0x3232FF;
constexpr platform::gfx::COLORREF kNegativeColour = 0x35AC35;
constexpr platform::gfx::COLORREF kPlainColour = 0xFFFFFF;

int* selectorValue(GreekDisplay& display, int selector) {
    switch (selector) {
        case kDisplaySelector: return &display.greekDisplayMode;
        case kCashModeSelector: return &display.greekCashMode;
        case kCashUnitSelector: return &display.greekCashUnit;
        default: return nullptr;
    }
}

}  // namespace

bool greekSelectorEnabled(const GreekDisplay& display, int selector) {
    return selector == kDisplaySelector || display.cash();
}

int greekSelectorItem(const GreekDisplay& display, int selector) {
    // selectorValue hands out a mutable pointer, so the const display is read through a copy.
    GreekDisplay copy = display;
    const int* value = selectorValue(copy, selector);
    return value != nullptr ? *value : 0;
}

bool pickGreekSelector(GreekDisplay& display, int selector, int item) {
    int* value = selectorValue(display, selector);
    // The null test comes first because the last test dereferences value.
    if (value == nullptr || !greekSelectorEnabled(display, selector) || item < 0 || item > 1 || item == *value) {
        return false;
    }
    *value = item;
    return true;
}

platform::gfx::COLORREF greekCellColour(const GreekDisplay& display, const GreekCell& cell, int index) {
    if (!cell.valid()) {
        return kMissingColour;
    }
    // Volatility is not a signed amount, so its index stays plain even in the cash display.
    if (display.cash() && index >= 0 && index < kGreekIv) {
        if (cell.value > 0) return kPositiveColour;
        if (cell.value < 0) return kNegativeColour;
    }
    return kPlainColour;
}

}  // namespace multileg
