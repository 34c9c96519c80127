#pragma once
// The event stream's server answers no op frame. A client whose request is answered by events (a
// snapshot sent as pushes) asks for it only once the server has applied the subscriptions that take
// those events: the WebSocket stream transport sends a ping behind its op frames, and the server,
// which reads one connection's frames in order, answers it only after applying them.

#include <functional>

class IStreamTransport;

// Runs the function once the server has applied every subscription the transport asked for before
// the call: on the transport's I/O thread when the pong of that ping comes back; while the channel
// is down, after the next open, whose resent set the ping follows. A function still waiting when the
// transport is destroyed never runs. Another transport, or none, runs it at once on the caller's
// thread.
void afterStreamSubscriptionsApplied(IStreamTransport* stream, std::function<void()> then);
