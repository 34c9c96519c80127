// Clocks, threads, dynamic libraries, identifiers and processor probes.

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "platform/os/clock.h"
#include "platform/os/cpu.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/thread.h"
#include "platform/os/uuid.h"

using namespace platform::os;

TEST(Clock, WallClockIsTheInstantAndSteadyNeverGoesBack) {
    const auto system = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The two clocks are read at slightly different moments, so a gap below two seconds is
    // accepted; a wrong epoch or unit would be off by far more.
    EXPECT_LT(std::llabs(wallClockMs() - system), 2000);
    EXPECT_LT(std::llabs(wallClockUs() / 1000 - system), 2000);
    std::int64_t last = steadyNs();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t now = steadyNs();
        // Equal readings are allowed, since two calls may fall within one tick.
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_LE(steadyMs(), steadyNs() / 1000000);
}

TEST(DynamicLibrary, LoadsBindsAndExplainsFailures) {
    DynamicLibrary lib;
    std::string error;
    EXPECT_FALSE(lib.open("/nonexistent/libnothing.so", &error));
    EXPECT_NE(error.find("/nonexistent/libnothing.so"), std::string::npos);
    EXPECT_FALSE(lib.isOpen());

    ASSERT_TRUE(lib.open("libm.so.6", &error)) << error;
    using CosFn = double (*)(double);
    // The lookup returns an untyped address, so the caller must supply the right signature;
    // nothing checks it.
    auto cosine = reinterpret_cast<CosFn>(lib.symbol("cos", &error));
    ASSERT_NE(cosine, nullptr) << error;
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    EXPECT_EQ(lib.symbol("no_such_symbol_here", &error), nullptr);
    EXPECT_NE(error.find("no_such_symbol_here"), std::string::npos);
    EXPECT_NE(error.find("libm.so.6"), std::string::npos);

    DynamicLibrary moved = std::move(lib);
    EXPECT_TRUE(moved.isOpen());
    EXPECT_FALSE(lib.isOpen());  // NOLINT: moved-from state is defined
    moved.close();
    // Asking a closed library for a symbol gives null, even for a name that was found before.
    EXPECT_EQ(moved.symbol("cos", &error), nullptr);
}

TEST(Uuid, FreshRandomVersion4Values) {
    std::set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        Uuid id{};
        ASSERT_TRUE(newUuid(id));
        // The high half of byte 6 holds the version, 4 for random values. The top two bits of byte
        // 8 must be 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(id[6] >> 4, 4);
        EXPECT_EQ(id[8] & 0xC0, 0x80);
        seen.insert(id);
    }
    // The set drops duplicates, so 100 entries mean that no value came twice.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Cpu, ProbesAreConsistent) {
#if defined(__x86_64__)
    EXPECT_TRUE(probeCpuSse2());  // every x86-64 processor has it
#endif
    EXPECT_EQ(probeCpuAvx(), probeCpuAvx());
#if defined(__AVX__)
    // A build that uses AVX instructions can only run on a processor that has them, so the probe
    // must agree.
    EXPECT_TRUE(probeCpuAvx());
#endif
}

TEST(Thread, BestEffortServicesReportRefusals) {
    std::string error;
    EXPECT_FALSE(setCurrentThreadAffinity(-1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(setCurrentThreadPriority(ThreadPriority::Normal, &error)) << error;
    EXPECT_GE(processorCount(), 1);
    EXPECT_GT(currentThreadId(), 0);

    std::thread idle([] { sleepMs(1); });
    std::string threadError;
    setThreadAffinity(idle, 0, &threadError);  // may be refused in a restricted container; must not crash
    idle.join();
    // After the join the object no longer refers to a thread, so the call must refuse it.
    EXPECT_FALSE(setThreadAffinity(idle, 0, &threadError));
    std::thread bound([] {
        const int now = currentProcessor();
        EXPECT_TRUE(now >= 0 && now < 1024) << now;
        // Once the binding is accepted, the thread must already be running on processor 1.
        if (setCurrentThreadAffinity(1)) EXPECT_EQ(currentProcessor(), 1);  // may be refused here too
    });
    bound.join();
    yieldThread();
}
