#pragma once
// The indicator formula as the program database stores it: its owner, name, formula text, parameter
// text and kind. The formula language parses the text and the parameter table when it builds its own
// objects from this record; the database layer only carries the texts.

#include <cstdint>
#include <string>

class ZRFormula {
public:
    // Copies the three texts (system code page). A null text counts as empty.
    ZRFormula(const char* name, const char* content, const char* paramContent);
    virtual ~ZRFormula() = default;

    std::string user_id;        // at most 32 characters
    std::string name;           // at most 64 characters
    std::string content;        // the formula text, at most 8,192 bytes
    std::string param_content;  // the parameter list as JSON, at most 1,024 bytes
    int32_t indicator_type = 0; // 1 indicator, 2 trading signal
    int32_t is_primary = 0;
    int32_t is_system = 0;
};
