/*
 * Keeps the loaded strategies in rows_ and derives from it what the table shows: the filter picks
 * the matches, groups_ collects them per account, and visible_ lists them row by row with any
 * account headers. Appending and removing change rows_ alone and need a rebuildVisibleRows
 * afterwards; filter, fold, sort and move calls that take effect rebuild by themselves. Sorting
 * reorders rows_ in place, while manualOrder_ remembers the order that sort state 0 restores.
 * Filter tokens and record texts are compared as GBK bytes, while titles and saved orders are
 * UTF-8.
 */
#include "panes/trading/strategies/strategy_rows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

#include "core/byte_fields.h"
#include "platform/os/code_page.h"
#include "shared/strategy_model/future_strategy.h"

namespace panes::trading {

namespace {

// 0x3000 is the full-width space that Chinese input methods produce, so it separates words and is
// trimmed like a plain one.
bool isWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x3000; }

// Works on GBK bytes, where the second byte of a character may fall within A-Z. Tokens and
// searched text both pass through here, so such a byte changes alike on both sides.
void lowerAscii(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// The trailing space keeps neighbouring fields apart: a token holds no space, so it cannot match
// across the end of one field and the start of the next.
void addWord(std::string& text, const char* field, std::size_t capacity) {
  const std::string word = fieldText(field, capacity);
  if (word.empty()) return;
  text += word;
  text += ' ';
}

using ManualKey = std::tuple<std::string, std::string, int64_t>;

ManualKey manualKeyOf(const FutureStrategy& s) {
  return {fieldText(s.user_id, sizeof s.user_id), fieldText(s.account_id, sizeof s.account_id), s.id};
}

}  // namespace

std::vector<std::string> filterTokens(const std::u16string& text) {
  std::vector<std::string> tokens;
  std::u16string word;
  // Runs one step past the end so that the last word is flushed like the others: "ab CD" gives
  // "ab" and "cd".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isWhite(text[i])) {
      word += text[i];
      continue;
    }
    if (word.empty()) continue;
    std::string token = platform::os::utf16ToGbk(word);
    lowerAscii(token);
    if (!token.empty()) tokens.push_back(std::move(token));
    word.clear();
  }
  return tokens;
}

bool strategyMatchesFilter(const FutureStrategy& s, const std::vector<std::string>& tokens) {
  if (tokens.empty()) return true;
  std::string text;
  addWord(text, s.strategy_name, sizeof s.strategy_name);
  addWord(text, s.strategy_sub_name, sizeof s.strategy_sub_name);
  addWord(text, s.account_id, sizeof s.account_id);
  addWord(text, s.underlying, sizeof s.underlying);
  addWord(text, s.underlying_name, sizeof s.underlying_name);
  char number[32];
  // Both numbers are searched as text, so token "42" finds id 1420 as well as sequence 42.
  std::snprintf(number, sizeof number, "%" PRId64 " %d ", s.id, s.sequence);
  text += number;
  // The clamp keeps a negative or oversized leg_count from driving the loop past kStrategyMaxLegs.
  const int legs = std::clamp(s.leg_count, 0, kStrategyMaxLegs);
  for (int i = 0; i < legs; ++i) addWord(text, s.legs[i].contract, sizeof s.legs[i].contract);
  lowerAscii(text);
  // Each token has to occur somewhere, in any order and as part of a word, so a further word can
  // only narrow the list.
  return std::all_of(tokens.begin(), tokens.end(),
                     [&](const std::string& token) { return text.find(token) != std::string::npos; });
}

std::string strategyListTitle(const std::u16string& filter) {
  std::size_t begin = 0;
  std::size_t end = filter.size();
  while (begin < end && isWhite(filter[begin])) ++begin;
  while (end > begin && isWhite(filter[end - 1])) --end;
  std::string title = "策略列表";
  if (begin == end) return title;
  // Ten characters, a surrogate pair counting as one.
  std::size_t cut = begin;
  int characters = 0;
  while (cut < end && characters < 10) {
    // The bound on cut + 1 keeps a high surrogate at the very end from pushing cut beyond the
    // trimmed text.
    const bool pair = filter[cut] >= 0xD800 && filter[cut] <= 0xDBFF && cut + 1 < end;
    cut += pair ? 2 : 1;
    ++characters;
  }
  title += " - ";
  title += platform::os::utf16ToUtf8(std::u16string_view(filter).substr(begin, cut - begin));
  if (cut < end) title += "…";
  return title;
}

void StrategyRowList::setFilterText(std::u16string text) {
  filterText_ = std::move(text);
  tokens_ = filterTokens(filterText_);
  rebuildVisibleRows();
}

// Null references are dropped here because the other methods dereference the elements of rows_
// unchecked. Duplicates are not looked for; contains answers that.
void StrategyRowList::append(StrategyRef strategy) {
  if (strategy) rows_.push_back(std::move(strategy));
}

// visible_ and groups_ go on holding the removed strategies until the next rebuild.
bool StrategyRowList::removeAccount(const std::string& accountId) {
  return std::erase_if(rows_, [&](const StrategyRef& s) {
           return fieldText(s->account_id, sizeof s->account_id) == accountId;
         }) > 0;
}

bool StrategyRowList::removeStrategy(int64_t strategyId) {
  const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const StrategyRef& s) { return s->id == strategyId; });
  if (it == rows_.end()) return false;
  rows_.erase(it);
  return true;
}

bool StrategyRowList::contains(int64_t strategyId) const {
  return std::any_of(rows_.begin(), rows_.end(), [&](const StrategyRef& s) { return s->id == strategyId; });
}

void StrategyRowList::rebuildVisibleRows() {
  visible_.clear();
  groups_.clear();
  // Headers while the loaded strategies (filtered out or not) belong to more than one account.
  const bool grouped = std::any_of(rows_.begin(), rows_.end(), [&](const StrategyRef& s) {
    // Comparing with the first row is enough, since two accounts in the list mean that some row
    // differs from it. With no rows the predicate is not called, so front() is not reached.
    return std::strncmp(s->account_id, rows_.front()->account_id, sizeof s->account_id) != 0;
  });
  std::vector<std::string> accounts;  // in the order they first appear
  for (const StrategyRef& s : rows_) {
    if (!strategyMatchesFilter(*s, tokens_)) continue;
    std::string account = fieldText(s->account_id, sizeof s->account_id);
    auto [group, fresh] = groups_.try_emplace(account);
    if (fresh) accounts.push_back(std::move(account));
    group->second.push_back(s);
  }
  for (const std::string& account : accounts) {
    if (grouped) visible_.push_back({true, account, {}});
    // A folded account keeps its header and its entry in groups_. Without headers the fold is
    // ignored, as there would be nothing to click to unfold it. Rows A1, B1, A2 with B folded give
    // header A, A1, A2, header B.
    if (grouped && collapsed_.contains(account)) continue;
    for (const StrategyRef& s : groups_[account]) visible_.push_back({false, account, s});
  }
}

StrategyRef StrategyRowList::visibleRowStrategy(int32_t row) const {
  const StrategyVisibleRow* entry = visibleRow(row);
  return entry == nullptr || entry->groupHeader ? StrategyRef() : entry->strategy;
}

// Table rows count from 1, so row 1 is visible_[0] and row 0 gives null. The pointer holds only
// until the next rebuild.
const StrategyVisibleRow* StrategyRowList::visibleRow(int32_t row) const {
  if (row < 1 || static_cast<std::size_t>(row) > visible_.size()) return nullptr;
  return &visible_[static_cast<std::size_t>(row) - 1];
}

void StrategyRowList::setCollapsedAccounts(std::set<std::string> accounts) {
  collapsed_ = std::move(accounts);
  rebuildVisibleRows();
}

void StrategyRowList::toggleAccount(const std::string& accountId) {
  if (!collapsed_.erase(accountId)) collapsed_.insert(accountId);
  rebuildVisibleRows();
}

// Holds just the strategies that passed the filter. The static empty list lets an unknown account
// return a reference too.
const std::vector<StrategyRef>& StrategyRowList::accountGroup(const std::string& accountId) const {
  static const std::vector<StrategyRef> none;
  const auto it = groups_.find(accountId);
  return it == groups_.end() ? none : it->second;
}

// Anything but an array becomes an empty one, which applyManualOrder can walk. The rows keep their
// order until that runs.
void StrategyRowList::setManualOrder(Json::Value order) {
  manualOrder_ = order.isArray() ? std::move(order) : Json::Value(Json::arrayValue);
}

void StrategyRowList::applyManualOrder() {
  std::map<ManualKey, std::size_t> place;
  for (const Json::Value& e : manualOrder_) {
    if (!e.isObject() || !e["userId"].isString() || !e["accountId"].isString() || !e["strategyId"].isIntegral()) continue;
    const int64_t id = e["strategyId"].asInt64();
    // The saved texts are UTF-8; the records hold the active code page.
    std::string user = platform::os::utf16ToGbk(platform::os::utf8ToUtf16(e["userId"].asString()));
    std::string account = platform::os::utf16ToGbk(platform::os::utf8ToUtf16(e["accountId"].asString()));
    if (id <= 0 || user.empty() || account.empty()) continue;
    // The size before insertion serves as the place, so places run 0, 1, 2 without gaps and a
    // repeated entry keeps its first one.
    place.try_emplace({std::move(user), std::move(account), id}, place.size());
  }
  std::vector<std::pair<std::size_t, StrategyRef>> keyed;
  keyed.reserve(rows_.size());
  for (StrategyRef& s : rows_) {
    const auto it = place.find(manualKeyOf(*s));
    // The references are moved out, so rows_ must not be read until the last loop has put them
    // back.
    keyed.emplace_back(it == place.end() ? SIZE_MAX : it->second, std::move(s));
  }
  // Strategies without a saved place follow the placed ones by sequence. With 7, 5 saved and rows
  // 5, 9 (sequence 4), 8 (sequence 2), 7, the result is 7, 5, 8, 9.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.first == SIZE_MAX && a.second->sequence < b.second->sequence;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) rows_[i] = std::move(keyed[i].second);
}

// Walks rows_ rather than visible_, so strategies hidden by the filter or a fold keep their
// places. Entries that applyManualOrder would refuse are not written.
void StrategyRowList::saveManualOrder() {
  Json::Value order(Json::arrayValue);
  for (const StrategyRef& s : rows_) {
    const auto [user, account, id] = manualKeyOf(*s);
    if (user.empty() || account.empty() || id <= 0) continue;
    Json::Value e(Json::objectValue);
    e["userId"] = platform::os::utf16ToUtf8(platform::os::gbkToUtf16(user));
    e["accountId"] = platform::os::utf16ToUtf8(platform::os::gbkToUtf16(account));
    e["strategyId"] = Json::Int64(id);
    order.append(std::move(e));
  }
  manualOrder_ = std::move(order);
}

void StrategyRowList::sortRows(int32_t column, int32_t state, const DisplayNames& names) {
  if (state == 0) {
    applyManualOrder();
    rebuildVisibleRows();
    return;
  }
  const auto name = [&](const FutureStrategy& s) {
    std::string id = fieldText(s.account_id, sizeof s.account_id);
    const auto it = names.find(id);
    // The id as second part keeps accounts with the same display name apart, and stands in for a
    // missing or empty name.
    return std::pair(it != names.end() && !it->second.empty() ? it->second : id, id);
  };
  // "first" is true when a comes before b in state 1.
  std::function<bool(const FutureStrategy&, const FutureStrategy&)> first;
  switch (column) {
    case 0: first = [](const auto& a, const auto& b) { return a.sequence > b.sequence; }; break;
    case 1: first = [&](const auto& a, const auto& b) { return name(a) < name(b); }; break;
    case 2:
      first = [](const auto& a, const auto& b) {
        return std::strncmp(a.strategy_name, b.strategy_name, sizeof a.strategy_name) < 0;
      };
      break;
    case 3: first = [](const auto& a, const auto& b) { return a.status < b.status; }; break;
    case 4: break;
    case 5: first = [](const auto& a, const auto& b) { return a.hold_offset_gain_loss > b.hold_offset_gain_loss; }; break;
    case 6: first = [](const auto& a, const auto& b) { return a.offset_gain_loss > b.offset_gain_loss; }; break;
    // An unknown column has to leave here, because calling the empty comparator below would throw.
    // Column 4 leaves it empty too but has its own branch.
    default: return;
  }
  if (column == 4) {
    // Held quantities first, zero quantities last in both directions.
    std::sort(rows_.begin(), rows_.end(), [state](const StrategyRef& a, const StrategyRef& b) {
      const int32_t qa = a->accumulate_quantity;
      const int32_t qb = b->accumulate_quantity;
      // Decided before the direction is looked at: quantities 0, 5, 2 become 5, 2, 0 for a
      // positive state and 2, 5, 0 for a negative one.
      if ((qa != 0) != (qb != 0)) return qa != 0;
      return state > 0 ? qa > qb : qa < qb;
    });
  } else {
    std::sort(rows_.begin(), rows_.end(), [&](const StrategyRef& a, const StrategyRef& b) {
      // The other direction swaps the arguments instead of negating the result; negation would put
      // equal rows each before the other, which std::sort does not allow.
      return state > 0 ? first(*a, *b) : first(*b, *a);
    });
  }
  rebuildVisibleRows();
}

// The row goes in front of `to`, counted before the move; count + 1 means below the last row. In
// A, B, C, moving 1 to 3 gives B, A, C. Headers cannot be moved, and a refused move saves nothing.
bool StrategyRowList::moveRow(int32_t from, int32_t to) {
  const auto count = static_cast<int32_t>(visible_.size());
  if (from < 1 || from > count || to < 1 || to > count + 1) return false;
  const StrategyRef moved = visibleRowStrategy(from);
  const StrategyRef target = visibleRowStrategy(to);
  if (!moved || moved == target) return false;
  // Without a strategy at `to`: behind the nearest strategy above it.
  StrategyRef above;
  for (int32_t r = to - 1; r >= 1 && !above; --r) above = visibleRowStrategy(r);
  // Erased before the searches below, so that their iterators stay valid for the insert; `moved`
  // keeps its own reference meanwhile.
  std::erase(rows_, moved);
  if (target) {
    // Dropped on another account's row, the strategy still shows under its own header, since the
    // rebuild groups by account.
    rows_.insert(std::find(rows_.begin(), rows_.end(), target), moved);
  } else if (!above) {
    rows_.insert(rows_.begin(), moved);
  } else {
    // When the nearest strategy above is the moved one itself, it is no longer in rows_ and goes
    // to the end.
    const auto at = above != moved ? std::find(rows_.begin(), rows_.end(), above) : rows_.end();
    rows_.insert(at == rows_.end() ? at : at + 1, moved);
  }
  saveManualOrder();
  rebuildVisibleRows();
  return true;
}

}  // namespace panes::trading
