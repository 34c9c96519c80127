#pragma once
// Broker objects abandoned during the back end's shut-down (adapters and the vendor instances or
// bridges inside them): a vendor API's own threads may still run inside them, so they are never
// freed. Each is kept in one process-wide list that is never read, so that it stays reachable and a
// leak check of the ended process does not report the deliberate leak as a lost object. Any thread.

// Keeps the object reachable for the rest of the process (a null one is ignored).
void keepAbandoned(const void* object);
