#pragma once
// Rows of 32-bit pixels filled or copied in whole vectors. The layers' clears, their composition over
// black and the flat sprites run these over millions of pixels a frame; written as plain loops, the
// release build's cost model leaves them a pixel at a time.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::gfx {

// Sets n pixels from row on to pixel.
inline void FillPixels(std::uint32_t* row, std::size_t n, std::uint32_t pixel) noexcept {
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
    for (; x + 16 <= n; x += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 8), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 12), four);
    }
    for (; x + 4 <= n; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
#endif
    for (; x < n; ++x) row[x] = pixel;
}

// Copies n premultiplied pixels with their alpha made opaque: the source put over opaque black.
inline void CopyPixelsOverBlack(std::uint32_t* to, const std::uint32_t* from, std::size_t n) noexcept {
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 8 <= n; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(a, alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 4), _mm_or_si128(b, alpha));
    }
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), alpha));
#endif
    for (; x < n; ++x) to[x] = from[x] | 0xFF000000u;
}

}  // namespace platform::gfx
