/*
 * Holds the process-wide user record under a mutex, so its fields are replaced and read together.
 */
#include "app/signed_in_user.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
SignedInUser g_user;

}  // namespace

SignedInUser signedInUser() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_user;
}

void setSignedInUser(SignedInUser user) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_user = std::move(user);
}
