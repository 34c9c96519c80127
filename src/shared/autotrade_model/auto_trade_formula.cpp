/*
 * Holds the installed formula maker behind a mutex, with an atomic install counter that can be
 * read without the lock. Making a formula copies the maker under the lock and calls the copy
 * outside it.
 */
#include "shared/autotrade_model/auto_trade_formula.h"

#include <atomic>
#include <mutex>

namespace tillerbay {

namespace {

std::mutex& makerMutex() {
    static std::mutex m;
    return m;
}

AutoTradeFormulaMaker& makerSlot() {
    static AutoTradeFormulaMaker maker;
    return maker;
}

std::atomic<std::uint64_t> generation{1};

}  // namespace

void installAutoTradeFormulaMaker(AutoTradeFormulaMaker maker) {
    std::lock_guard<std::mutex> lock(makerMutex());
    makerSlot() = std::move(maker);
    // Raised after the slot is written, so whoever reads the new count also finds that maker or a
    // later one. Installing an empty maker counts too.
    generation.fetch_add(1, std::memory_order_release);
}

std::uint64_t autoTradeFormulaMakerGeneration() noexcept { return generation.load(std::memory_order_acquire); }

std::unique_ptr<AutoTradeFormula> makeAutoTradeFormula(const std::string& name, const std::string& text,
                                                       const std::string& parameters) {
    AutoTradeFormulaMaker maker;
    {
        std::lock_guard<std::mutex> lock(makerMutex());
        maker = makerSlot();
    }
    return maker ? maker(name, text, parameters) : nullptr;
}

}  // namespace tillerbay
