/*
 * Files each cancel under its exchange order number with the blanks trimmed, and hands it back
 * once. remember() overwrites either the entry that has the same number or the slot next_ points
 * at, and take() copies the match out and zeroes it, so a second take of that number finds
 * nothing. Blank numbers are refused on both sides, which is what lets a zeroed entry count as
 * free.
 */
#include "backend/worker/trader_cancels.h"

#include <cstring>
#include <string>
#include <string_view>

#include "shared/records/wire_records.h"

namespace {

std::string_view trimmedView(const char* text, std::size_t size) {
  std::string_view s(text != nullptr ? text : "", text != nullptr ? ::strnlen(text, size) : 0);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

void TraderCancels::remember(const char* orderSysId, const char* exchange, const char* contract,
                             const char* orderRef) noexcept {
  const std::string_view id = trimmedView(orderSysId, sizeof(TraderCancel{}.orderSysId) - 1);
  if (id.empty()) return;
  // A second cancel of the same order takes the entry of the first.
  TraderCancel* entry = nullptr;
  for (TraderCancel& e : entries_)
    if (trimmedView(e.orderSysId, sizeof e.orderSysId) == id) entry = &e;
  // next_ moves only for a new number, so repeated cancels of one order push out no other entry;
  // the 33rd new number lands on slot 0 again.
  if (entry == nullptr) entry = &entries_[next_++ % kDepth];
  std::memset(entry, 0, sizeof *entry);
  copyFixedText(entry->orderSysId, std::string(id).c_str());
  copyFixedText(entry->exchange, exchange != nullptr ? exchange : "");
  copyFixedText(entry->contract, contract != nullptr ? contract : "");
  copyFixedText(entry->orderRef, orderRef != nullptr ? orderRef : "");
}

bool TraderCancels::take(const char* orderSysId, const char* exchange, TraderCancel& out) noexcept {
  const std::string_view id = trimmedView(orderSysId, sizeof out.orderSysId - 1);
  if (id.empty()) return false;
  const std::string_view ex = trimmedView(exchange, sizeof out.exchange - 1);
  for (TraderCancel& e : entries_) {
    if (trimmedView(e.orderSysId, sizeof e.orderSysId) != id) continue;
    const std::string_view own = trimmedView(e.exchange, sizeof e.exchange);
    if (!ex.empty() && !own.empty() && ex != own) continue;
    out = e;
    std::memset(&e, 0, sizeof e);
    return true;
  }
  return false;
}
