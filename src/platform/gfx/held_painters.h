#pragma once
// Painters kept on an image across drawing calls (a device context keeps one for the life of a paint
// instead of beginning one per call). An image has at most one painter at a time, so whoever is about
// to paint, copy or free an image first has the painter kept on it ended. Internal to this layer.

#include <functional>

namespace platform::gfx {

// Notes that `end` ends the painter kept on the toolkit image `image` (a QImage*).
void NoteHeldPainter(const void* image, std::function<void()> end);
// Forgets the note of `image` without calling it (its holder ended the painter itself).
void ForgetHeldPainter(const void* image);
// Ends the painter kept on `image`, when there is one.
void ReleaseHeldPainter(const void* image);

}  // namespace platform::gfx
