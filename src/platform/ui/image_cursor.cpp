// Cursors made from our own artwork: a PNG image and its hotspot. They live as long as the process.

#include <QtGui/QCursor>
#include <QtGui/QPixmap>

#include <memory>
#include <vector>

#include "platform/ui/host.h"
#include "platform/ui/input.h"

namespace platform::ui {

namespace {

constexpr uintptr_t kFirstImageCursor = 0x20000;  // above every IDC_* number

std::vector<std::unique_ptr<QCursor>>& imageCursors() {
    static std::vector<std::unique_ptr<QCursor>> cursors;
    return cursors;
}

}  // namespace

namespace detail {

const QCursor* imageCursorOf(uintptr_t handle) {
    auto& cursors = imageCursors();
    if (handle < kFirstImageCursor || handle - kFirstImageCursor >= cursors.size()) return nullptr;
    return cursors[handle - kFirstImageCursor].get();
}

}  // namespace detail

HCURSOR CreateCursorFromPng(const uint8_t* bytes, size_t size, int hotX, int hotY) {
    if (bytes == nullptr || size == 0) return nullptr;
    QPixmap image;
    if (!image.loadFromData(bytes, static_cast<uint>(size), "PNG") || image.isNull()) return nullptr;
    auto& cursors = imageCursors();
    cursors.push_back(std::make_unique<QCursor>(image, hotX, hotY));
    return reinterpret_cast<HCURSOR>(kFirstImageCursor + cursors.size() - 1);
}

}  // namespace platform::ui
