#include "core/code_page.h"

#include <cstring>
#include <memory>

#include "platform/os/code_page.h"

namespace {

using platform::os::Encoding;

// One thread's ring of result buffers for one conversion function, made on first use so that threads
// which never convert carry no buffers.
struct ConversionRing {
    char buffers[kConversionRingSize][kConversionBufferBytes];
    int index = 0;

    char* next() noexcept {
        char* buffer = buffers[index];
        index = (index + 1) % kConversionRingSize;
        return buffer;
    }
};

char* nextBuffer(std::unique_ptr<ConversionRing>& ring) {
    if (!ring) ring = std::make_unique<ConversionRing>();
    return ring->next();
}

// Converts into the buffer; a text that does not fit is cut before the first character that does
// not, and the buffer is always terminated.
const char* convertToRing(char* buffer, Encoding from, Encoding to, const void* in, std::size_t inBytes) noexcept {
    buffer[0] = '\0';
    const auto r = platform::os::convertInto(from, to, in, inBytes, buffer, kConversionBufferBytes - 1);
    buffer[r.ok ? r.bytesWritten : 0] = '\0';
    return buffer;
}

}  // namespace

const char* acpToUtf8(const char* text) {
    if (text == nullptr) return nullptr;
    thread_local std::unique_ptr<ConversionRing> ring;
    return convertToRing(nextBuffer(ring), Encoding::Gbk, Encoding::Utf8, text, std::strlen(text));
}

const char* utf8ToAcp(const char* text) {
    if (text == nullptr) return nullptr;
    thread_local std::unique_ptr<ConversionRing> ring;
    return convertToRing(nextBuffer(ring), Encoding::Utf8, Encoding::Gbk, text, std::strlen(text));
}

const char* wideToUtf8(const char16_t* text) {
    if (text == nullptr) return nullptr;
    thread_local std::unique_ptr<ConversionRing> ring;
    const std::size_t units = std::char_traits<char16_t>::length(text);
    return convertToRing(nextBuffer(ring), Encoding::Utf16, Encoding::Utf8, text, units * sizeof(char16_t));
}

std::u16string utf8ToCString(std::string utf8) { return platform::os::utf8ToUtf16(utf8); }

std::string utf8ToAcpString(std::string utf8) { return platform::os::utf8ToGbk(utf8); }
