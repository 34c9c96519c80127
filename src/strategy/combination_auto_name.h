#pragma once
// Automatic names of multi-leg contracts, derived from their legs: an option combination's type name
// with its strikes, a common prefix with the legs in brackets, or the legs joined with "+" and "-".
// Names are in the system code page (GBK) and at most 127 bytes, cut on character boundaries. Contract
// information comes through a lookup of the account's contract table; a name that the user typed is
// never replaced.

#include <functional>
#include <string>
#include <vector>

struct ContractTradeInfo;
struct FutureStrategy;
struct MultilegContract;

// The account's contract record of a code, or null when the table does not hold it.
using ContractLookup = std::function<const ContractTradeInfo*(const char* code)>;

inline constexpr std::size_t kCombinationNameLimit = 127;

// Texts shorter than 128 bytes stay; longer ones are cut to at most 127 bytes of whole characters.
std::string cutToCharBoundary(const std::string& text);
// The longest common prefix of the texts, cut back to a character boundary.
std::string commonPrefixOnCharBoundary(const std::vector<std::string>& texts);

// The automatic name of the contract (never empty; at most 127 bytes).
std::string autoNameOfCombination(const MultilegContract& contract, const ContractLookup& lookup, bool stockOptionAccount);
// The names that count as generated: the automatic name, the plain leg list, the same without "-",
// and "多腿-" with the contract's underlying name.
std::vector<std::string> generatedNamesOfCombination(const MultilegContract& contract, const ContractLookup& lookup,
                                                     bool stockOptionAccount);
// After a change of the legs: a contract name (and the strategy's name, when given) that equals one
// of the earlier or the new generated names becomes the new automatic name.
void renameByGeneratedNames(MultilegContract& contract, FutureStrategy* strategy, const ContractLookup& lookup,
                            bool stockOptionAccount, const std::vector<std::string>& earlierNames);
