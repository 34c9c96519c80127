#pragma once
// The idempotency key of the state-changing commands: "%016llX-%08llX" of 96 bits from the
// system's cryptographic random source (the generator of the channel token).

#include <cstdint>

struct QKCommand;

// Codes whose commands carry a key: 300 to 302, 310, 311, 431 to 436, 453, 454, 731, 732.
bool commandNeedsIdempotencyKey(uint16_t code) noexcept;
// Writes a fresh key when the command needs one and carries none; a key already set stays.
void stampIdempotencyKey(QKCommand& command) noexcept;
