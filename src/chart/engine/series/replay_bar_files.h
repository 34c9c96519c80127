#pragma once
// The K-line cache files as the local market-data service fills them. That service serves only what
// the paper CTP's replay has played, and a chart keeps its bars whole; but the files outlive a run of
// the replay: after the replay begins again (重新开始, another source, a new start of the program) they
// still hold the later days the earlier run played, and a download merges into them without ever
// taking a bar out. So a file counts as the replay's own only once it has been written wholly from
// the service's answer since the replay last started; until then a download rewrites it from that
// answer alone (and deletes it when the answer holds no bar), and a chart cuts what it reads of it at
// the replay's clock.
//
// A start of the replay is the paper replay's publication of the files it plays (paperCTP::replayFiles'
// generation). The record is this process's own: a new process trusts no file it did not write.
//
// Threads: any; one mutex guards the record.

#include <cstdint>

#include "app/md_http_client.h"

namespace tillerbay {

class KlineDiskCache;
class ZRContract;

// The start of the replay the service answers for now (0 before any replay started).
std::uint64_t currentReplayStart();

// Whether the file serving the period of the contract was written wholly from the local service's
// answer since the replay's latest start (or dropped because that answer held no bar).
bool isBarFileOfTheReplay(const KlineContractRef& contract, int period);
// The same for a chart's contract descriptor.
bool isBarFileOfTheReplay(const ZRContract& contract, int period);

// A chart's download of the contract's bars at the period into the cache: refreshKlineCache, except
// that while the installed source serves the played replay only, a file not yet the replay's own is
// written again from the answer alone (deleted when the answer holds none) and then counts as its own.
void refreshReplayBarFile(KlineDiskCache& cache, const KlineContractRef& contract, int period, bool full);

}  // namespace tillerbay
