/*
 * Holds the two markers under a mutex and looks for them as plain substrings of an address,
 * working on a copy.
 */
#include "backend/worker/openctp_front.h"

#include <cstring>
#include <mutex>

namespace {
std::mutex g_markersMutex;
OpenctpFrontMarkers g_markers;
}  // namespace

void setOpenctpFrontMarkers(OpenctpFrontMarkers markers) {
  std::lock_guard<std::mutex> lock(g_markersMutex);
  g_markers = std::move(markers);
}

OpenctpFrontMarkers openctpFrontMarkers() {
  std::lock_guard<std::mutex> lock(g_markersMutex);
  return g_markers;
}

bool isOpenctpFront(const char* mdAddress) {
  if (mdAddress == nullptr || *mdAddress == '\0') return false;
  const OpenctpFrontMarkers m = openctpFrontMarkers();
  const auto contains = [mdAddress](const std::string& marker) {
    // strstr finds an empty string in any text, so without this test an empty marker would match
    // every address.
    return !marker.empty() && std::strstr(mdAddress, marker.c_str()) != nullptr;
  };
  return contains(m.hostName) || contains(m.hostAddress);
}
