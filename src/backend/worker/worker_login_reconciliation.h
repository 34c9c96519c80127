#pragma once
// The rules of the login reconciliation that stand on their own: whether a queried order still works
// (neither all traded, cancelled, cancelled after a part fill nor rejected), whether an order
// reference is the program's own (the month-and-day prefix of today or of the six days before, a
// request number of at least 1) and whether a trigger line owns a queried order (by reference, or by
// contract and order sys id with leading and trailing blanks ignored).

#include <cstdint>

struct QKOrderData;
struct StrategyTriggerLine;

bool isWorkingOrderStatus(int32_t status);
bool isOwnLeftoverReference(const char* orderRef, int64_t nowSeconds);
bool triggerLineOwnsOrder(const StrategyTriggerLine& line, const QKOrderData& order);
