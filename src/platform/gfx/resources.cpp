/*
 * Maps ids and names to byte spans under a reader-writer lock: registering takes it alone, while
 * lookups share it. The tables hold views, not copies, so the registered data must outlive every
 * lookup and every span handed out.
 */
#include "platform/gfx/resources.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace platform::gfx {
namespace {

struct Registry {
    std::shared_mutex mutex;
    std::map<int, std::span<const uint8_t>> byId;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, std::span<const uint8_t>, std::less<>> byName;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void RegisterResources(std::span<const ResourceEntry> entries) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    for (const ResourceEntry& e : entries) {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(e.data), e.size);
        // An entry with a name goes in by name alone; its id is not looked at.
        if (e.name != nullptr) r.byName[e.name] = bytes;
        else r.byId[e.id] = bytes;
    }
}

std::span<const uint8_t> ResourcePng(int id) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    const auto it = r.byId.find(id);
    return it != r.byId.end() ? it->second : std::span<const uint8_t>();
}

std::span<const uint8_t> ResourceNamed(std::string_view name) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    const auto it = r.byName.find(name);
    return it != r.byName.end() ? it->second : std::span<const uint8_t>();
}

std::optional<Image> DecodePng(std::span<const uint8_t> bytes) { return Image::decodePng(bytes); }

}  // namespace platform::gfx
