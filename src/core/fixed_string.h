#pragma once
// zr_fixed_string<N>: a text key of at most N-1 characters in an N-byte field, with its djb2 hash
// computed once when the key is built (h = 5381, h = h * 33 + c over the characters as signed bytes).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
struct zr_fixed_string {
    static_assert(N >= 2);
    static constexpr std::size_t kCapacity = N;

    char text[N] = {};
    std::uint64_t hash = 5381;

    zr_fixed_string() = default;
    zr_fixed_string(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }  // NOLINT: keys convert
    zr_fixed_string(std::string_view s) { assign(s); }                                          // NOLINT
    zr_fixed_string(const std::string& s) { assign(s); }                                        // NOLINT

    // Keeps the first N-1 characters of `s` (up to its first zero byte).
    void assign(std::string_view s) noexcept {
        std::memset(text, 0, N);
        const std::size_t nul = s.find('\0');
        if (nul != std::string_view::npos) s = s.substr(0, nul);
        const std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
        if (n != 0) std::memcpy(text, s.data(), n);  // an empty view may have no storage at all
        hash = djb2(std::string_view(text, n));
    }

    static constexpr std::uint64_t djb2(std::string_view s) noexcept {
        std::uint64_t h = 5381;
        for (char c : s) h = h * 33 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
        return h;
    }

    const char* c_str() const noexcept { return text; }
    std::string_view view() const noexcept { return std::string_view(text, ::strnlen(text, N)); }
    bool operator==(const zr_fixed_string& other) const noexcept {
        return hash == other.hash && std::memcmp(text, other.text, N) == 0;
    }
};

struct zr_universal_hash {
    template <std::size_t N>
    std::size_t operator()(const zr_fixed_string<N>& key) const noexcept {
        return static_cast<std::size_t>(key.hash);
    }
};

struct zr_universal_equal {
    template <std::size_t N>
    bool operator()(const zr_fixed_string<N>& a, const zr_fixed_string<N>& b) const noexcept {
        return a == b;
    }
};
