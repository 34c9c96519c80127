/*
 * Hashes a byte stream in 64-byte blocks: update gathers input in the context and compresses each
 * block as it fills, and final pads the message and writes out the state. The running bit count
 * also tells how full the block is, so input may arrive in pieces of any size. After final the
 * context holds the padded message and needs a reset before it can hash another.
 */
#include "core/md5.h"

#include <cstring>

namespace {

constexpr std::uint32_t kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The count must lie in 1 to 31, because shifting by 32 is undefined; kS stays within 4 to 23.
std::uint32_t rotl(std::uint32_t x, std::uint32_t c) noexcept { return (x << c) | (x >> (32 - c)); }

void compress(std::uint32_t state[4], const std::uint8_t block[64]) noexcept {
    std::uint32_t m[16];
    // Words are put together byte by byte, low byte first, so the digest does not depend on the
    // host's byte order: bytes 01 02 00 00 give 0x0201.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<std::uint32_t>(block[i * 4]) | (static_cast<std::uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<std::uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<std::uint32_t>(block[i * 4 + 3]) << 24);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each round reads all sixteen words in its own order; here i = 16 takes word 1 and i
            // = 17 takes word 6.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = b + rotl(a + f + kK[i] + m[g], kS[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the previous state, not replacing it, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void Md5Context::reset() {
    bitLength[0] = bitLength[1] = 0;
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    std::memset(block, 0, sizeof(block));
}

void Md5Context::update(const void* bytes, std::size_t count) {
    const std::uint8_t* in = static_cast<const std::uint8_t*>(bytes);
    // Bytes already waiting in the block: a count of 560 bits is 70 bytes, of which 6 are left
    // over.
    std::size_t used = (bitLength[0] >> 3) & 63;
    const std::uint64_t bits = static_cast<std::uint64_t>(count) << 3;
    const std::uint32_t low = bitLength[0] + static_cast<std::uint32_t>(bits);
    // A sum below the old low word has wrapped, so one is carried into the high word.
    if (low < bitLength[0]) ++bitLength[1];
    bitLength[0] = low;
    bitLength[1] += static_cast<std::uint32_t>(bits >> 32);

    // With a count of zero the loop is skipped, so the null pointer of an empty view never reaches
    // memcpy.
    while (count > 0) {
        const std::size_t take = count < 64 - used ? count : 64 - used;
        std::memcpy(block + used, in, take);
        used += take;
        in += take;
        count -= take;
        if (used == 64) {
            compress(state, block);
            used = 0;
        }
    }
}

void Md5Context::final(std::uint8_t digest[16]) {
    // The length is saved before padding, because update counts the padding bytes as well.
    std::uint8_t length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<std::uint8_t>(bitLength[0] >> (8 * i));
        length[4 + i] = static_cast<std::uint8_t>(bitLength[1] >> (8 * i));
    }
    const std::size_t used = (bitLength[0] >> 3) & 63;
    static const std::uint8_t kPadding[64] = {0x80};
    // Fills up to byte 56 of a block, leaving 8 for the length: 3 used bytes take 53 more, while
    // 60 used take 60 and run into a second block.
    update(kPadding, used < 56 ? 56 - used : 120 - used);
    update(length, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<std::uint8_t>(state[i] >> (8 * j));
}

std::string md5DigestHex(const std::uint8_t digest[16]) {
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[static_cast<std::size_t>(i) * 2] = kHex[digest[i] >> 4];
        text[static_cast<std::size_t>(i) * 2 + 1] = kHex[digest[i] & 15];
    }
    return text;
}

std::string md5Hex(std::string_view bytes) {
    Md5Context context;
    context.update(bytes.data(), bytes.size());
    std::uint8_t digest[16];
    context.final(digest);
    return md5DigestHex(digest);
}
