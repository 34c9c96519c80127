// TracePrint with the trace file on and its writer stalled: the print path must never wait. Once the
// ring is full every further line is dropped and counted; the counter shows how many.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/async_log_file.h"
#include "core/guid.h"
#include "core/trace_print.h"
#include "platform/os/debug_output.h"

namespace {

// Debugger output is dropped by the default sink unless KESTRUNE_DEBUG_OUTPUT is set; a sink that
// discards keeps the figure about the print path itself either way.
class DiscardSink final : public platform::os::DebugSink {
public:
    void write(std::string_view) noexcept override {}
};

void BM_TracePrintWriterStalled(benchmark::State& state) {
    DiscardSink sink;
    platform::os::DebugSink* previous = platform::os::installDebugSink(&sink);
    char id[33];
    newGuidHex(id);
    const auto dir = std::filesystem::temp_directory_path() / ("kestrune_trace_bench_" + std::string(id, 8));
    std::filesystem::create_directories(dir);
    traceFileEnabled = true;
    startTracePrintFile(dir.string().c_str());
    AsyncLogFile& log = traceLogFile();
    log.holdWriter();
    const auto droppedBefore = log.droppedLineCount();

    long long i = 0;
    for (auto _ : state) TracePrint("[BENCH] order %lld accepted, price %.2f volume %d\n", ++i, 3512.0, 3);

    const auto dropped = log.droppedLineCount() - droppedBefore;
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["queued"] = static_cast<double>(log.queuedLineCount());
    log.releaseWriter();
    closeTracePrintFile();
    platform::os::installDebugSink(previous);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TracePrintWriterStalled)->Iterations(200000);

// The same print with the trace file off (the state of every normal run): the debugger output only.
void BM_TracePrintFileOff(benchmark::State& state) {
    DiscardSink sink;
    platform::os::DebugSink* previous = platform::os::installDebugSink(&sink);
    traceFileEnabled = false;
    long long i = 0;
    for (auto _ : state) TracePrint("[BENCH] order %lld accepted, price %.2f volume %d\n", ++i, 3512.0, 3);
    traceFileEnabled = true;
    platform::os::installDebugSink(previous);
}
BENCHMARK(BM_TracePrintFileOff);

}  // namespace
