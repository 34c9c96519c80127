#pragma once
// A record out of a pushed event's payload. The payload sits at byte 84 of the event, so a record
// with 8-byte members is not aligned there: it is copied out instead of being read in place.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "shared/records/wire_records.h"

template <class Record>
Record eventRecord(const StreamEvent& event, std::size_t index = 0) {
  static_assert(std::is_trivially_copyable_v<Record>);
  Record record;
  std::memcpy(&record, event.payload + index * sizeof(Record), sizeof(Record));
  return record;
}
