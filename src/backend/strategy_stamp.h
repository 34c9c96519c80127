#pragma once
// Stamps a newly created strategy with its id: the strategy id, its 32-bit sequence (the id's low 32
// bits), its multi-leg contract id, and the strategy id of each of its legs (as many as its leg count
// says, at most the legs it holds). Nothing for a null record.

#include <cstdint>

struct FutureStrategy;

void stampStrategyId(FutureStrategy* strategy, int64_t id) noexcept;
