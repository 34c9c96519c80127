/*
 * Converts text between GBK, GB18030, UTF-8 and UTF-16 through iconv. The functions named after a
 * direction go through convertWhole, which sizes a string and calls convertInto, again with more
 * room if the result was cut short. convertInto borrows a descriptor from the thread's cache, lets
 * iconv run until it stops, and then either ends or puts a replacement in place of the character
 * that stopped it. Lengths are in bytes throughout, also for UTF-16.
 */
#include "platform/os/code_page.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace platform::os {
namespace {

// The cache is indexed by the numeric value of Encoding, so the encodings must be numbered from 0
// to 3. Raising this also needs more entries in the initialiser of cd_, since entries left out
// would be null and pass for open descriptors.
constexpr int kEncodings = 4;

const char* iconvName(Encoding e) noexcept {
    switch (e) {
        case Encoding::Gbk: return "GBK";
        case Encoding::Gb18030: return "GB18030";
        case Encoding::Utf8: return "UTF-8";
        // The byte order is spelled out to match char16_t in memory; under the plain name UTF-16,
        // iconv may write a byte-order mark in front of the text.
        case Encoding::Utf16: return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    }
    return "UTF-8";
}

// Set when this thread's converters have been destroyed: at the thread's end, or for the main thread
// at the process's exit before its static objects go. A plain flag lives to the thread's very end.
thread_local bool t_convertersGone = false;

// iconv descriptors are not thread-safe and costly to open, so each thread keeps one per direction.
class ConverterCache {
public:
    ~ConverterCache() {
        for (auto& row : cd_)
            for (auto& cd : row)
                if (cd != invalid()) iconv_close(cd);
        // From here on a Converter made on this thread must not touch the cache, and this flag is
        // what tells it so.
        t_convertersGone = true;
    }
    iconv_t get(Encoding from, Encoding to) noexcept {
        iconv_t& cd = cd_[static_cast<int>(from)][static_cast<int>(to)];
        // iconv_open takes the target first. A failed open leaves the slot invalid, so the next
        // call for this direction tries again.
        if (cd == invalid()) cd = iconv_open(iconvName(to), iconvName(from));
        else iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return cd;
    }

private:
    // iconv_open reports failure with this same value, so one test covers both "not opened yet"
    // and "could not be opened".
    static iconv_t invalid() noexcept { return reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_[kEncodings][kEncodings] = {
        {invalid(), invalid(), invalid(), invalid()},
        {invalid(), invalid(), invalid(), invalid()},
        {invalid(), invalid(), invalid(), invalid()},
        {invalid(), invalid(), invalid(), invalid()},
    };
};

thread_local ConverterCache t_converters;

// The descriptor of one conversion: the thread's own, or, once those are gone (a destructor that
// still logs after them), one opened and closed for this conversion alone.
class Converter {
public:
    // The flag is read first, and t_converters is named only in the branch where it is still
    // alive.
    Converter(Encoding from, Encoding to) noexcept
        : own_(t_convertersGone), cd_(own_ ? iconv_open(iconvName(to), iconvName(from)) : t_converters.get(from, to)) {}
    ~Converter() {
        if (own_ && cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    // A copy that owns its descriptor would close it a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() const noexcept { return cd_; }

private:
    // Must stay declared before cd_, whose initialiser reads it.
    bool own_;
    iconv_t cd_;
};

bool isContinuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// Length of the (possibly invalid) character at p in the source encoding: how far to skip when it
// cannot be converted. Always at least 1 and at most n.
std::size_t characterLength(Encoding e, const unsigned char* p, std::size_t n) noexcept {
    // Zero comes back only for empty input; convertInto asks only while bytes remain, so its loop
    // always moves forward.
    if (n == 0) return 0;
    switch (e) {
        case Encoding::Utf8: {
            const unsigned char b = p[0];
            std::size_t len = 1;
            // Stray continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a
            // character and keep length 1.
            if (b >= 0xC2 && b <= 0xDF) len = 2;
            else if (b >= 0xE0 && b <= 0xEF) len = 3;
            else if (b >= 0xF0 && b <= 0xF4) len = 4;
            // Stops before the first byte that does not belong, so that it is converted in its own
            // right: for E4 B8 41 the result is 2 and the letter 41 survives.
            for (std::size_t i = 1; i < len; ++i)
                if (i >= n || !isContinuation(p[i])) return i;
            return len;
        }
        case Encoding::Utf16: {
            if (n < 2) return n;
            char16_t unit;
            // Copied rather than read through a cast pointer, because p may not be aligned for
            // char16_t.
            std::memcpy(&unit, p, 2);
            // Only a high surrogate followed by a low one counts as four bytes; a lone surrogate
            // is skipped as a single unit.
            if (unit >= 0xD800 && unit <= 0xDBFF && n >= 4) {
                char16_t next;
                std::memcpy(&next, p + 2, 2);
                if (next >= 0xDC00 && next <= 0xDFFF) return 4;
            }
            return 2;
        }
        case Encoding::Gb18030:
            // The second byte of a four-byte character is 0x30 to 0x39, outside the two-byte range
            // tested below, so the two forms cannot be confused.
            if (n >= 4 && p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x30 && p[1] <= 0x39 && p[2] >= 0x81 &&
                p[2] <= 0xFE && p[3] >= 0x30 && p[3] <= 0x39)
                return 4;
            [[fallthrough]];
        case Encoding::Gbk:
            // A lead byte with an unsuitable second byte is skipped alone: for 81 30 the result is
            // 1, and the digit 30 is kept.
            if (n >= 2 && p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F) return 2;
            return 1;
    }
    return 1;
}

std::string_view replacementFor(Encoding e) noexcept {
    // Static because the returned view points at it; its native byte order matches the one
    // iconvName asks for.
    static const char16_t kWide = u'\uFFFD';
    switch (e) {
        case Encoding::Utf8: return "\xEF\xBF\xBD";
        case Encoding::Utf16: return std::string_view(reinterpret_cast<const char*>(&kWide), 2);
        case Encoding::Gbk:
        case Encoding::Gb18030: return "?";
    }
    return "?";
}

// Leaves either the complete result or an empty string in out. The input must not lie inside out,
// which is resized before the input is read.
template <class Out>
bool convertWhole(Encoding from, Encoding to, const void* in, std::size_t inBytes, Out& out, InvalidInput invalid) {
    using Unit = typename Out::value_type;
    // No conversion here grows a text more than four times (one GBK byte to a three-byte
    // replacement, one UTF-16 unit to four GB18030 bytes); the loop only guards that estimate.
    std::size_t capacityBytes = inBytes * 4 + 16;
    for (;;) {
        // Rounds up to whole units: 3 input bytes give 28 bytes, which is 14 UTF-16 units. The
        // extra 16 keeps the buffer from being empty when the input is.
        out.resize((capacityBytes + sizeof(Unit) - 1) / sizeof(Unit));
        const ConvertResult r = convertInto(from, to, in, inBytes, out.data(), out.size() * sizeof(Unit), invalid);
        if (!r.ok) {
            out.clear();
            return false;
        }
        if (!r.truncated) {
            out.resize(r.bytesWritten / sizeof(Unit));
            return true;
        }
        // The next round converts again from the start of the input, overwriting the partial
        // result.
        capacityBytes *= 2;
    }
}

}  // namespace

// Running out of room is not a failure: ok stays true, truncated is set, and bytesConsumed tells
// where the rest of the input begins.
ConvertResult convertInto(Encoding from, Encoding to, const void* in, std::size_t inBytes, void* out,
                          std::size_t outCapacity, InvalidInput invalid) noexcept {
    ConvertResult result;
    const Converter converter(from, to);
    iconv_t cd = converter.get();
    if (cd == reinterpret_cast<iconv_t>(-1)) return result;

    // iconv takes a non-const pointer but only reads the input through it.
    char* inPtr = const_cast<char*>(static_cast<const char*>(in));
    std::size_t inLeft = inBytes;
    char* outPtr = static_cast<char*>(out);
    std::size_t outLeft = outCapacity;
    result.ok = true;

    while (inLeft > 0) {
        // Even when it fails, iconv has moved the pointers and counts past what it converted, so
        // each round resumes at the character that stopped it.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            result.truncated = true;
            break;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            result.ok = false;
            break;
        }
        // EILSEQ marks a character that cannot be converted, EINVAL an input that ends inside one.
        // In the second case the whole remainder is skipped, so a final E4 B8 in UTF-8 becomes one
        // replacement.
        if (invalid == InvalidInput::Fail) {
            result.ok = false;
            break;
        }
        // A character that is invalid or has no form in the target: write the replacement instead.
        const std::size_t skip =
            errno == EINVAL ? inLeft : characterLength(from, reinterpret_cast<const unsigned char*>(inPtr), inLeft);
        const std::string_view replacement = replacementFor(to);
        // Checked before the input moves on, so a character whose replacement does not fit is left
        // unconsumed.
        if (outLeft < replacement.size()) {
            result.truncated = true;
            break;
        }
        std::memcpy(outPtr, replacement.data(), replacement.size());
        outPtr += replacement.size();
        outLeft -= replacement.size();
        inPtr += skip;
        inLeft -= skip;
    }
    // Taken from what is left over, so the counts are right for the early exits above as well.
    result.bytesWritten = outCapacity - outLeft;
    result.bytesConsumed = inBytes - inLeft;
    return result;
}

bool gbkToUtf8(std::string_view gbk, std::string& out, InvalidInput invalid) {
    return convertWhole(Encoding::Gbk, Encoding::Utf8, gbk.data(), gbk.size(), out, invalid);
}
bool utf8ToGbk(std::string_view utf8, std::string& out, InvalidInput invalid) {
    return convertWhole(Encoding::Utf8, Encoding::Gbk, utf8.data(), utf8.size(), out, invalid);
}
bool gb18030ToUtf8(std::string_view text, std::string& out, InvalidInput invalid) {
    return convertWhole(Encoding::Gb18030, Encoding::Utf8, text.data(), text.size(), out, invalid);
}
bool utf8ToGb18030(std::string_view utf8, std::string& out, InvalidInput invalid) {
    return convertWhole(Encoding::Utf8, Encoding::Gb18030, utf8.data(), utf8.size(), out, invalid);
}
bool gbkToUtf16(std::string_view gbk, std::u16string& out, InvalidInput invalid) {
    return convertWhole(Encoding::Gbk, Encoding::Utf16, gbk.data(), gbk.size(), out, invalid);
}
bool utf16ToGbk(std::u16string_view text, std::string& out, InvalidInput invalid) {
    // convertInto counts bytes, hence two for each UTF-16 unit.
    return convertWhole(Encoding::Utf16, Encoding::Gbk, text.data(), text.size() * 2, out, invalid);
}
bool utf8ToUtf16(std::string_view utf8, std::u16string& out, InvalidInput invalid) {
    return convertWhole(Encoding::Utf8, Encoding::Utf16, utf8.data(), utf8.size(), out, invalid);
}
bool utf16ToUtf8(std::u16string_view text, std::string& out, InvalidInput invalid) {
    return convertWhole(Encoding::Utf16, Encoding::Utf8, text.data(), text.size() * 2, out, invalid);
}

// The overloads that return a string drop the success flag: a failed conversion gives an empty
// string, just as empty input does.
std::string gbkToUtf8(std::string_view gbk) {
    std::string out;
    gbkToUtf8(gbk, out);
    return out;
}
std::string utf8ToGbk(std::string_view utf8) {
    std::string out;
    utf8ToGbk(utf8, out);
    return out;
}
std::u16string gbkToUtf16(std::string_view gbk) {
    std::u16string out;
    gbkToUtf16(gbk, out);
    return out;
}
std::string utf16ToGbk(std::u16string_view text) {
    std::string out;
    utf16ToGbk(text, out);
    return out;
}
std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    utf8ToUtf16(utf8, out);
    return out;
}
std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    utf16ToUtf8(text, out);
    return out;
}

}  // namespace platform::os
