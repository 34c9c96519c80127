#pragma once
// The broker interface libraries per exchange kind: their fixed paths under the program root and
// the factories' entry points as the Linux compiler mangles them. Libraries are loaded only from
// these paths, whatever an account row or a client says.

#include <string>

// Trader and market-data library paths relative to the program root; empty for kinds without one.
//   0, 2: Interfaces/CTP/libthosttraderapi_se.so, Interfaces/CTP/libthostmduserapi_se.so
//   1:    Interfaces/TTS/libthosttraderapi_se.so, Interfaces/TTS/libthostmduserapi_se.so
//   3:    Interfaces/SOPT/libsoptthosttraderapi_se.so, Interfaces/SOPT/libsoptthostmduserapi_se.so
const char* traderInterfacePath(int exchangeType) noexcept;
const char* mdInterfacePath(int exchangeType) noexcept;

// Entry points: CThostFtdcTraderApi::CreateFtdcTraderApi(const char*) and
// CThostFtdcMdApi::CreateFtdcMdApi(const char*, bool, bool), of namespace ctp_sopt for kind 3; kinds
// 0 to 2 (openctp included) use the plain names. Null for kinds without a library.
inline constexpr const char* kTraderFactorySymbol = "_ZN19CThostFtdcTraderApi19CreateFtdcTraderApiEPKc";
inline constexpr const char* kMdFactorySymbol = "_ZN15CThostFtdcMdApi15CreateFtdcMdApiEPKcbb";
inline constexpr const char* kSoptTraderFactorySymbol = "_ZN8ctp_sopt19CThostFtdcTraderApi19CreateFtdcTraderApiEPKc";
inline constexpr const char* kSoptMdFactorySymbol = "_ZN8ctp_sopt15CThostFtdcMdApi15CreateFtdcMdApiEPKcbb";
const char* traderFactorySymbol(int exchangeType) noexcept;
const char* mdFactorySymbol(int exchangeType) noexcept;

// The absolute path of an interface library: the back end's root (backendRootDir(), else the
// current directory), "/" and the kind's relative path. Empty for kinds without a library.
std::string resolveInterfaceLibrary(const char* relativePath);

// Loads the library at `path` (kept loaded for the life of the process) and returns the address of
// `symbol`; null with `error` set when either step fails.
void* loadInterfaceEntryPoint(const std::string& path, const char* symbol, std::string* error);
