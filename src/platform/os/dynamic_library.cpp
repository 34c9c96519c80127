#include "platform/os/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace platform::os {

DynamicLibrary::~DynamicLibrary() { close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool DynamicLibrary::open(const std::string& path, std::string* error) {
    close();
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error) {
            const char* reason = dlerror();
            *error = "cannot load library '" + path + "': " + (reason ? reason : "unknown reason");
        }
        return false;
    }
    handle_ = handle;
    path_ = path;
    return true;
}

void DynamicLibrary::close() noexcept {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

void DynamicLibrary::release() noexcept {
    handle_ = nullptr;
    path_.clear();
}

void* DynamicLibrary::symbol(const char* name, std::string* error) const {
    if (handle_ == nullptr || name == nullptr) {
        if (error) *error = std::string("symbol '") + (name ? name : "(null)") + "': no library loaded";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle_, name);
    const char* reason = dlerror();
    if (address == nullptr && error) {
        *error = std::string("symbol '") + name + "' not found in '" + path_ + "': " + (reason ? reason : "null symbol");
    }
    return address;
}

}  // namespace platform::os
