// Code-page conversion of 1 KiB of GBK text (mixed Chinese and ASCII, as log and broker texts are).
// The figure to read is the time per iteration: nanoseconds per 1 KiB.

#include <benchmark/benchmark.h>

#include <string>

#include "core/code_page.h"
#include "platform/os/code_page.h"

namespace {

std::string gbkKilobyte() {
    // "[CTP] 报单已提交 rb2405 买开 3 手 " in GBK, repeated to exactly 1,024 bytes.
    const std::string unit = platform::os::utf8ToGbk("[CTP] 报单已提交 rb2405 买开 3 手 ");
    std::string text;
    while (text.size() + unit.size() <= 1024) text += unit;
    text.append(1024 - text.size(), 'x');
    return text;
}

void BM_AcpToUtf8Ring(benchmark::State& state) {
    const std::string gbk = gbkKilobyte();
    for (auto _ : state) benchmark::DoNotOptimize(acpToUtf8(gbk.c_str()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_AcpToUtf8Ring);

void BM_GbkToUtf8String(benchmark::State& state) {
    const std::string gbk = gbkKilobyte();
    std::string out;
    for (auto _ : state) {
        platform::os::gbkToUtf8(gbk, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_GbkToUtf8String);

void BM_Utf8ToAcpRing(benchmark::State& state) {
    const std::string utf8 = platform::os::gbkToUtf8(gbkKilobyte());
    for (auto _ : state) benchmark::DoNotOptimize(utf8ToAcp(utf8.c_str()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_Utf8ToAcpRing);

void BM_GbkToUtf16(benchmark::State& state) {
    const std::string gbk = gbkKilobyte();
    std::u16string out;
    for (auto _ : state) {
        platform::os::gbkToUtf16(gbk, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_GbkToUtf16);

}  // namespace
