/*
 * Maps an exchange kind to its trader and market-data library paths and factory symbols, then
 * turns a path into one under the program root and loads the entry point. A kind without a library
 * yields "" or null, which resolveInterfaceLibrary passes on as an empty string and
 * loadInterfaceEntryPoint turns into null with an error text, so callers can chain the steps
 * without checking in between.
 */
#include "broker/interface_libraries.h"

#include "shared/runtime/backend_flags.h"
#include "core/file_system.h"
#include "platform/os/dynamic_library.h"

const char* traderInterfacePath(int exchangeType) noexcept {
  switch (exchangeType) {
    case 0: case 2: return "Interfaces/CTP/libthosttraderapi_se.so";
    case 1: return "Interfaces/TTS/libthosttraderapi_se.so";
    case 3: return "Interfaces/SOPT/libsoptthosttraderapi_se.so";
    default: return "";
  }
}

const char* mdInterfacePath(int exchangeType) noexcept {
  switch (exchangeType) {
    case 0: case 2: return "Interfaces/CTP/libthostmduserapi_se.so";
    case 1: return "Interfaces/TTS/libthostmduserapi_se.so";
    case 3: return "Interfaces/SOPT/libsoptthostmduserapi_se.so";
    default: return "";
  }
}

const char* traderFactorySymbol(int exchangeType) noexcept {
  if (exchangeType >= 0 && exchangeType <= 2) return kTraderFactorySymbol;
  return exchangeType == 3 ? kSoptTraderFactorySymbol : nullptr;
}

const char* mdFactorySymbol(int exchangeType) noexcept {
  if (exchangeType >= 0 && exchangeType <= 2) return kMdFactorySymbol;
  return exchangeType == 3 ? kSoptMdFactorySymbol : nullptr;
}

std::string resolveInterfaceLibrary(const char* relativePath) {
  if (relativePath == nullptr || *relativePath == '\0') return {};
  std::string root = backendRootDir();
  if (root.empty()) root = currentDirectory();
  return root + "/" + relativePath;
}

void* loadInterfaceEntryPoint(const std::string& path, const char* symbol, std::string* error) {
  if (path.empty() || symbol == nullptr) {
    if (error) *error = "no interface library for this kind";
    return nullptr;
  }
  platform::os::DynamicLibrary library;
  if (!library.open(path, error)) return nullptr;
  // The symbol is looked up while the object still holds the library. release() runs even when the
  // lookup failed, so the library stays loaded then too.
  void* entry = library.symbol(symbol, error);
  // The broker API's threads live as long as the process; the library is never unloaded. Loading
  // an already loaded library returns the same module.
  library.release();
  return entry;
}
