#pragma once
// Embedded resources: our own artwork (PNG images) compiled into the program by
// kestrune_embed_resources (cmake/Kestrune.cmake) and looked up by numeric id or by name. Tables are
// registered once at start-up; lookups may come from any thread after that.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/gfx/image.h"

namespace platform::gfx {

struct ResourceEntry {
    int id;            // numeric id (PNG resources), 0 for named ones
    const char* name;  // key of a named resource, null for numbered ones
    const unsigned char* data;
    size_t size;
};

// Adds a table; a later table's entry replaces an earlier one of the same id or name.
void RegisterResources(std::span<const ResourceEntry> entries);

// The bytes of a resource, empty when there is none.
std::span<const uint8_t> ResourcePng(int id);
std::span<const uint8_t> ResourceNamed(std::string_view name);

// PNG bytes to a premultiplied BGRA image; nothing for bytes that are not a PNG the decoder reads.
std::optional<Image> DecodePng(std::span<const uint8_t> bytes);

}  // namespace platform::gfx
