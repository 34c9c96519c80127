#pragma once
// Display names of futures and option contracts. After the instruments of an exchange kind are loaded
// into its contract table, the broker's instrument names are replaced by names built from the
// built-in product dictionary (product name and month, for options also 购/沽 and the strike), and
// the product name, the exchange's display name, the trading hours and the underlying's code and name
// are filled. Runs on the login thread inside the lock that serialises instrument loads; running it
// again on a named table changes nothing.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

struct ContractTradeInfo;

struct ProductDictionaryEntry {
    std::string code;          // product code ("rb", "SR", "IO")
    std::string name;          // system code page (GBK)
    std::string exchange;      // exchange id
    std::string exchangeName;  // GBK display name of the exchange
    double multiplier = 0;     // carried for other users; the naming does not read them
    double tick = 0;
    double ratio = 0;
    int dayOpen = -1, dayClose = -1, nightOpen = -1, nightClose = -1;  // hhmm, -1 for none
};

inline constexpr int kProductDictionarySize = 91;

// djb2 over at most 32 characters of a product code.
struct ProductCodeHash {
    std::size_t operator()(const std::string& code) const noexcept;
};
using ProductDictionaryIndex = std::unordered_map<std::string, std::size_t, ProductCodeHash>;

// The 91 built-in entries with their names in the system code page.
void buildProductDictionary(std::vector<ProductDictionaryEntry>& entries);
// The index of the entries by product code (codes compared on at most 33 characters).
ProductDictionaryIndex indexProductDictionary(const std::vector<ProductDictionaryEntry>& entries);

// The futures pass: kind 2, not an option, product in the dictionary.
void nameFuturesContracts(ContractTradeInfo* table, std::size_t count, const std::vector<ProductDictionaryEntry>& entries);
// The option pass: kind 3 with the option flag.
void nameOptionContracts(ContractTradeInfo* table, std::size_t count, const std::vector<ProductDictionaryEntry>& entries);

// Names the table of one exchange kind (futures kinds: both passes; stock options: hours and
// underlying names only; other kinds: no naming) and fills missing exchange display names.
void applyContractDisplayNames(ContractTradeInfo* table, std::size_t count, int exchangeKind);
