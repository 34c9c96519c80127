#pragma once
// Texts cut to fit the order ladder's header: whole UTF-8 characters only, with "…" when cut.

#include <functional>
#include <string>

namespace panes::chart::dom {

// The width of a text in the header's font at the current UI scale (pixels).
float measureDomText(const std::string& utf8);
// The whole text when it fits; else the longest prefix of whole characters (at most 156 bytes) that
// fits with "…" after it, and that prefix plus "…".
std::string fitTextWithEllipsis(const std::string& utf8, float width,
                                const std::function<float(const std::string&)>& measure = measureDomText);
// At most `bytes` bytes of whole characters.
std::string cutUtf8(const std::string& utf8, std::size_t bytes);

}  // namespace panes::chart::dom
