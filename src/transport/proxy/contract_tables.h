#pragma once
// The front end's contract and product tables as the client proxy assembles them from the back end's
// pushes: contract lists (event 210 and bulk frames) staged per exchange kind and published whole into
// the front end's table slot (the previous table lives on while a descriptor still refers to it), a
// CSV dump of each published table, commission rates kept per account and contract (event 220),
// product-name lists per key (240) and product lists per kind (250, a new complete list replacing the
// old one). Accounts that log in before their kind's table is ready wait for it; the application's
// post-login handler gets them on the UI thread once it is.
//
// Handlers run on the stream thread; readers on any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "contract/frontend_contract_tables.h"
#include "transport/proxy/contract_list_fields.h"
#include "transport/wire_frames.h"

class ContractTables {
 public:
  using AccountList = std::vector<std::string>;
  using PostLoginHandler = std::function<void(const AccountList&)>;
  using ProductNames = std::vector<ProductNameEntry>;

  // requestSnapshot sends command 221 for an account (its reply is dropped).
  explicit ContractTables(std::function<void(const std::string& accountId)> requestSnapshot);
  ~ContractTables();

  void onContractListRecord(const ContractListRecord& record);
  void onCommissionRates(const CommissionRateRecord& record);
  void onProductNames(const ProductNameRecord& record);
  void onProducts(const ProductRecord& record);
  void onAccountLoggedIn(const char* accountId, int32_t exchangeType);

  void setPostLoginHandler(PostLoginHandler handler);
  bool isAccountAwaitingContracts(const char* accountId) const;
  bool contractReady(int32_t exchangeType) const;

  // Shared records: a newer complete list replaces the kind's list, and the old records live on while held.
  std::vector<std::shared_ptr<const FrontendProductData>> getProductsByExchange(int32_t exchangeType) const;
  std::shared_ptr<const ProductNames> findProductNames(const char* key) const;
  void removeProductNames(const char* key);
  // The account's last commission-rate record of the contract.
  std::optional<CommissionRateRecord> commissionRates(const char* accountId, const char* contract) const;
  // Drops the account's commission records (its session ended).
  void dropAccount(const char* accountId);

  // Folder of the CSV dumps ("data" under the working directory by default).
  void setDumpFolder(std::string folder) { dumpFolder_ = std::move(folder); }
  // Capacity of a kind's table (tests shrink it).
  void setCapacityForTest(int32_t exchangeType, int capacity) { capacityOverride_[exchangeType & 7] = capacity; }

 private:
  int capacityOf(int32_t exchangeType) const;
  void releaseAccounts(AccountList accounts);
  void writeCsv(int32_t exchangeType, const FIX_STRING_OBJECT_POOL_MAP& table) const;

  std::function<void(const std::string&)> requestSnapshot_;
  std::string dumpFolder_ = "data";
  std::array<int, 8> capacityOverride_{};

  std::mutex assemblyMutex_;  // before listMutex_
  std::array<std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP>, 8> staging_;
  std::array<std::size_t, 8> dropped_{};

  mutable std::mutex listMutex_;
  std::array<std::atomic<uint8_t>, 8> ready_{};
  std::array<uint8_t, 8> snapshotRequested_{};
  std::map<int32_t, AccountList> waiting_;
  AccountList pending_;
  PostLoginHandler postLogin_;

  mutable std::mutex tableMutex_;
  std::unordered_map<std::string, std::shared_ptr<const ProductNames>> productNames_;
  ProductNames stagingNames_;
  std::string stagingNamesKey_;
  std::array<std::vector<std::shared_ptr<const FrontendProductData>>, 8> products_;
  std::vector<std::shared_ptr<const FrontendProductData>> stagingProducts_;
  int32_t stagingProductKind_ = -1;

  mutable std::mutex commissionMutex_;
  std::unordered_map<std::string, std::unordered_map<std::string, CommissionRateRecord>> commissions_;
};
