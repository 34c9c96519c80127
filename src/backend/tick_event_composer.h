#pragma once
// The composition of a worker's tick record from a type 1 inbound event: the contract's latest entry
// in the tick map of the worker's exchange kind (by the event's contract index) overlaid with the
// event's receive time, last, best bid and ask, volume, volume change and update time; level-1
// volumes, levels 2 to 5, open interest and turnover cleared.

class AccountWorker;
struct InboundEvent;
struct QKTick;

// False when the kind is 8 or more or the entry cannot be read consistently.
bool composeTickEvent(AccountWorker& worker, const InboundEvent& event);
// The record alone (tests): false as above.
bool composeTickRecord(int exchangeType, const InboundEvent& event, QKTick& out);
// Installs composeTickEvent as the worker base's tick-event composer.
void installTickEventComposer();
