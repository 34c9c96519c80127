/*
 * Appends every non-null pointer, duplicates included, to one mutex-guarded list that outlives
 * static destruction.
 */
#include "broker/abandoned_objects.h"

#include <mutex>
#include <vector>

void keepAbandoned(const void* object) {
  if (object == nullptr) return;
  static std::mutex keptMutex;
  static auto* kept = new std::vector<const void*>();  // never freed either
  const std::lock_guard<std::mutex> lock(keptMutex);
  kept->push_back(object);
}
