#pragma once
// Families of command codes that the back end's entry and the client proxy both decide by.

#include <cstdint>

// Node-wide codes the node command handler serves.
bool isNodeCommandCode(uint16_t code) noexcept;
// Node codes answered later on the back end's database thread.
bool isAsyncNodeQueryCode(uint16_t code) noexcept;
// State-changing codes (orders, cancels, passwords, strategies, multi-leg and auto-trade commands)
// that must name their account: the router never picks the one active account for them, and the
// proxy never sends one that names none.
bool requiresNamedAccount(uint16_t code) noexcept;
