#pragma once
// Loading shared libraries and binding their entry points at run time.

#include <string>

namespace platform::os {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at `path` (symbols bound now, kept local). On failure returns false and sets
    // `error` to a text naming the path and the loader's reason. A loaded library is closed first.
    bool open(const std::string& path, std::string* error = nullptr);
    // Unloads the library (nothing when none is loaded).
    void close() noexcept;
    bool isOpen() const noexcept { return handle_ != nullptr; }
    const std::string& path() const noexcept { return path_; }

    // Address of an exported symbol, or null with `error` naming the symbol and the library.
    void* symbol(const char* name, std::string* error = nullptr) const;

    // Leaves the library loaded for the rest of the process (for libraries whose threads may outlive
    // their users) and forgets it.
    void release() noexcept;

private:
    void* handle_ = nullptr;
    std::string path_;
};

}  // namespace platform::os
