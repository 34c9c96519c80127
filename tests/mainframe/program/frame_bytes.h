#pragma once
// Raw frames the program's tests build by hand: each value appended in the machine's byte order.

#include <string>

namespace program_wiring_test {

template <typename T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

}  // namespace program_wiring_test
