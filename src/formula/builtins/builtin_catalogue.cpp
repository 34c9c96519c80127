/*
 * Maps a built-in function id to its handler family, sub-code and result name, and says whether a
 * call to it compiles. A compact list of rows is spread once into an array indexed by id, and a
 * second list then withdraws acceptance from some of those ids. Lookups return references into
 * that array, or one shared empty entry for ids outside it, so callers need no null test.
 */
#include "formula/builtins/builtin_catalogue.h"

#include <array>

namespace zrformula {
namespace {

// One line of the compact list. Several ids may carry the same family and sub-code, as 16 and 21
// both do with BarField 0; they then behave alike at dispatch.
struct Row {
    // Used directly as an array index with no check, so a new row must stay within 0 to
    // kBuiltinCount - 1, and an id listed twice would keep only its later row.
    int32_t id;
    BuiltinFamily family;
    // Has a meaning only together with the family: 1 selects one thing in BarField and another in
    // Window. The handler that receives it must know every sub-code listed for its family.
    int8_t subCode;
    // The name given for the result series, not the name written in a formula, which is why many
    // rows share one. It points to a string literal, so copying the pointer into the table is
    // enough.
    const char* name;
};

// Every id with a handler. The aliases (AMOUNT, TIME0, DATE and the eight names that all give the
// weekday) and LOWRANGE/TOPRANGE have rows for their dispatch but are not accepted by the compiler.
constexpr Row kRows[] = {
    {16, BuiltinFamily::BarField, 0, "OPEN"},   {21, BuiltinFamily::BarField, 0, "OPEN"},
    {17, BuiltinFamily::BarField, 1, "HIGH"},   {22, BuiltinFamily::BarField, 1, "HIGH"},
    {18, BuiltinFamily::BarField, 2, "LOW"},    {23, BuiltinFamily::BarField, 2, "LOW"},
    {19, BuiltinFamily::BarField, 3, "CLOSE"},  {24, BuiltinFamily::BarField, 3, "CLOSE"},
    {20, BuiltinFamily::BarField, 4, "VOLUME"}, {25, BuiltinFamily::BarField, 4, "VOLUME"},
    {26, BuiltinFamily::TimeField, 0, "PWN"},   {27, BuiltinFamily::TimeField, 0, "PWN"},
    {28, BuiltinFamily::TimeField, 5, "PWN"},   {29, BuiltinFamily::TimeField, 8, "PWN"},
    {30, BuiltinFamily::TimeField, 13, "PWN"},  {31, BuiltinFamily::TimeField, 14, "PWN"},
    {32, BuiltinFamily::TimeField, 7, "PWN"},   {33, BuiltinFamily::TimeField, 3, "PWN"},
    {34, BuiltinFamily::TimeField, 3, "PWN"},   {35, BuiltinFamily::TimeField, 4, "PWN"},
    {36, BuiltinFamily::TimeField, 1, "PWN"},   {37, BuiltinFamily::TimeField, 1, "PWN"},
    {38, BuiltinFamily::TimeField, 2, "PWN"},   {39, BuiltinFamily::TimeField, 6, "PWN"},
    {40, BuiltinFamily::TimeField, 6, "PWN"},   {41, BuiltinFamily::TimeField, 6, "PWN"},
    {42, BuiltinFamily::TimeField, 6, "PWN"},   {43, BuiltinFamily::TimeField, 6, "PWN"},
    {44, BuiltinFamily::TimeField, 6, "PWN"},   {45, BuiltinFamily::TimeField, 6, "PWN"},
    {46, BuiltinFamily::TimeField, 6, "PWN"},   {68, BuiltinFamily::TimeField, 12, "PWN"},
    {80, BuiltinFamily::TimeField, 9, "PWN"},   {81, BuiltinFamily::TimeField, 11, "PWN"},
    {82, BuiltinFamily::TimeField, 10, "PWN"},  {83, BuiltinFamily::LastBar, 0, "ISLASTBAR"},
    {51, BuiltinFamily::Window, 0, "WIN"},      {55, BuiltinFamily::Window, 1, "WIN"},
    {56, BuiltinFamily::Window, 1, "WIN"},      {57, BuiltinFamily::Window, 1, "WIN"},
    {58, BuiltinFamily::Window, 1, "WIN"},      {64, BuiltinFamily::Window, 2, "WIN"},
    {61, BuiltinFamily::Window, 3, "WIN"},      {62, BuiltinFamily::Window, 3, "WIN"},
    {63, BuiltinFamily::Window, 3, "WIN"},      {49, BuiltinFamily::Window, 4, "WIN"},
    {47, BuiltinFamily::Window, 6, "WIN"},      {50, BuiltinFamily::ForwardRef, 0, "REFX"},
    {52, BuiltinFamily::Recursive, 0, "REC"},   {53, BuiltinFamily::Recursive, 1, "REC"},
    {54, BuiltinFamily::Recursive, 2, "REC"},   {48, BuiltinFamily::Recursive, 3, "REC"},
    {69, BuiltinFamily::Recursive, 4, "REC"},   {71, BuiltinFamily::Recursive, 5, "REC"},
    {79, BuiltinFamily::Math1, 0, "PWU"},       {102, BuiltinFamily::Math1, 1, "PWU"},
    {113, BuiltinFamily::Math1, 2, "PWU"},      {105, BuiltinFamily::Math1, 3, "PWU"},
    {104, BuiltinFamily::Math1, 4, "PWU"},      {90, BuiltinFamily::Math1, 5, "PWU"},
    {91, BuiltinFamily::Math1, 6, "PWU"},       {97, BuiltinFamily::Math1, 7, "PWU"},
    {98, BuiltinFamily::Math1, 8, "PWU"},       {99, BuiltinFamily::Math1, 9, "PWU"},
    {100, BuiltinFamily::Math1, 10, "PWU"},     {112, BuiltinFamily::Math1, 11, "PWU"},
    {110, BuiltinFamily::Math1, 12, "PWU"},     {103, BuiltinFamily::Math1, 13, "PWU"},
    {96, BuiltinFamily::Math1, 14, "PWU"},      {94, BuiltinFamily::Math1, 15, "PWU"},
    {107, BuiltinFamily::Math1, 16, "PWU"},     {106, BuiltinFamily::Math1, 17, "PWU"},
    {93, BuiltinFamily::Math1, 18, "PWU"},      {77, BuiltinFamily::MathN, 0, "PWM"},
    {108, BuiltinFamily::MathN, 1, "PWM"},      {109, BuiltinFamily::MathN, 2, "PWM"},
    {60, BuiltinFamily::MathN, 3, "PWM"},       {111, BuiltinFamily::MathN, 4, "PWM"},
    {101, BuiltinFamily::MathN, 5, "PWM"},      {84, BuiltinFamily::MathN, 6, "PWM"},
    {85, BuiltinFamily::MathN, 7, "PWM"},       {92, BuiltinFamily::MathN, 8, "PWM"},
    {78, BuiltinFamily::Cross, 0, "XC"},        {89, BuiltinFamily::Cross, 1, "XC"},
    {65, BuiltinFamily::BarCount, 0, "WA"},     {66, BuiltinFamily::BarCount, 1, "WA"},
    {67, BuiltinFamily::BarCount, 2, "WA"},     {86, BuiltinFamily::BarCount, 3, "WA"},
    {87, BuiltinFamily::BarCount, 4, "WA"},     {88, BuiltinFamily::BarCount, 5, "WA"},
    {72, BuiltinFamily::BackSet, 0, "BACKSET"}, {73, BuiltinFamily::Filter, 0, "FILTER"},
    {70, BuiltinFamily::BarsSinceN, 0, "BARSSINCEN"},
    {121, BuiltinFamily::Std, 0, "STD"},        {134, BuiltinFamily::Std, 0, "STD"},
    {115, BuiltinFamily::RealizedVol, 0, "IV"}, {59, BuiltinFamily::Atr, 0, "ATR"},
    {133, BuiltinFamily::Sar, 0, "SARofCurBar"},
    {114, BuiltinFamily::Stateful, 0, "XTREND"}, {117, BuiltinFamily::Stateful, 1, "WTBOLL"},
    {118, BuiltinFamily::Stateful, 2, "KAMA"},   {119, BuiltinFamily::Stateful, 3, "CLUSTERAI"},
    {120, BuiltinFamily::Stateful, 4, "CHANLUN"},
    {116, BuiltinFamily::PhiSmooth, 0, "PHISMOOTH"},
    {75, BuiltinFamily::DrawNull, 0, "DRAWNULL"},
};

// Names that compute nothing of their own.
constexpr int32_t kRefused[] = {26, 33, 36, 39, 40, 41, 42, 43, 44, 45, 46, 61, 62};

// Built on the first lookup and unchanged afterwards. The language makes initialization of a local
// static happen once even when several threads arrive together, so lookups need no lock.
const std::array<BuiltinEntry, kBuiltinCount>& table() {
    static const std::array<BuiltinEntry, kBuiltinCount> entries = [] {
        // Every entry starts as family None, with an empty name and not accepted. An id without a
        // row, such as 74, simply stays that way.
        std::array<BuiltinEntry, kBuiltinCount> t{};
        // Each row is marked accepted here, whatever the second list says about it.
        for (const Row& r : kRows) t[r.id] = {r.family, r.subCode, r.name, true};
        // Has to follow the loop above, which would otherwise set the flag back to true. Only the
        // flag changes: id 26 keeps TimeField, sub-code 0 and "PWN" but no longer compiles, while
        // id 27, with the same row contents, still does.
        for (int32_t id : kRefused) t[id].accepted = false;
        return t;
    }();
    return entries;
}

}  // namespace

const BuiltinEntry& builtinEntry(int32_t id) {
    // Static because the function returns a reference, which must outlive the call.
    static const BuiltinEntry none{};
    // Ids come in unchecked, so both ends are tested before indexing: -1 and 195 give the empty
    // entry, while 194 is still looked up.
    if (id < 0 || id >= kBuiltinCount) return none;
    return table()[id];
}

}  // namespace zrformula
