#pragma once
// The lines of a text split at its line feeds (an empty text is one empty line), for the option
// views' multi-line labels and tooltips.

#include <string>
#include <vector>

namespace options {

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

}  // namespace options
