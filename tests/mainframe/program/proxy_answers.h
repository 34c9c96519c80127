#pragma once
// Waiting on the workstation's own answers in the program tests: a condition pumped on the UI thread,
// and a proxy command whose result callback is awaited there.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/testing.h"

namespace program_wiring_test {

template <class Condition>
bool until(Condition condition) {
  return platform::ui::testing::PumpUntil([&] { return condition(); }, 60000);
}

struct Answer {
  int32_t result = 0;
  std::string message, body;
};

// Sends through the proxy and pumps the UI thread until the answer's callback ran there.
template <class Send>
std::optional<Answer> answerOf(Send send) {
  std::optional<Answer> answer;
  send([&answer](int32_t result, const char* message, const char* body) {
    answer = Answer{result, message != nullptr ? message : "", body != nullptr ? body : ""};
  });
  if (!until([&] { return answer.has_value(); })) return std::nullopt;
  return answer;
}

}  // namespace program_wiring_test
