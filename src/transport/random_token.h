#pragma once
// Secrets and keys from the system's cryptographic random source: the per-run channel token and the
// idempotency keys of state-changing commands.

#include <string>

// 32 random bytes as 64 lower-case hex digits; empty when the random source fails.
std::string makeChannelToken();
// "%016llX-%08llX" from 96 random bits; empty when the random source fails.
std::string makeIdempotencyKey();
// Compares two texts in time independent of where they differ.
bool constantTimeEquals(const std::string& a, const std::string& b) noexcept;
