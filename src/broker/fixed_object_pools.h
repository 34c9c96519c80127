#pragma once
// Creation and freeing of the six process-wide fixed object pools (the pool type and the pointers are
// declared with FixedObjectPool). The application creates them once at start, before any back-end
// thread exists, and frees them at exit after every user has stopped.

// Creates every pool whose pointer is still null, in the order trade, order, command, response, event,
// combination action. A second call creates nothing. Either all six pools exist afterwards or, when
// memory runs out, none does and the call returns false (the back end must not start then).
bool createFixedObjectPools();

// Frees the pools in the order trade, order, command, response, event, combination action and sets
// each pointer to null. Only while no thread touches them.
void freeFixedObjectPools();
