#pragma once
// Sets one field of the node's trading options: publishes a copy of the set in force with the field
// changed, as the node-option push does with a whole set.

#include <cstdint>

#include "db/node_option.h"

inline void setNodeOptionField(std::int32_t NodeOption::*field, std::int32_t value) {
  NodeOption option = nodeOption();
  option.*field = value;
  publishNodeOption(option);
}
