/*
 * Keeps contract records in a fixed array of slots, with a hash index from code to slot. The array
 * is either a zeroed block of the table's own or a mapped view whose first slots hold a shared
 * image of another table's current records. In a view, index_ holds just the codes acquired since
 * and takes precedence over the image's index. shareCopy packs the current records into an image,
 * reuses that image while nothing has changed, and falls back to a private copy. Slots never move,
 * so record pointers last as long as the table.
 */
#include "broker/fix_string_object_pool_map.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/os/shared_pages.h"

static_assert(std::is_trivially_default_constructible_v<ContractTradeInfo> &&
              std::is_trivially_destructible_v<ContractTradeInfo>,
              "records live in zeroed memory without a constructor or destructor of their own");

// The packed current records of a table in shared pages and the index of their codes to slots.
struct FIX_STRING_OBJECT_POOL_MAP::SharedImage {
  std::unique_ptr<platform::os::SharedPages> pages;
  std::size_t count = 0;  // records the pages hold
  Index index;
};

namespace {

std::size_t recordBytes(int capacity) { return static_cast<std::size_t>(capacity) * sizeof(ContractTradeInfo); }

// The code a record names, or empty.
FIX_STRING_OBJECT_POOL_MAP::Key recordCode(const ContractTradeInfo& r) {
  // One byte longer than the field, so a code that fills it completely is still terminated.
  char code[sizeof r.contract + 1] = {};
  std::memcpy(code, r.contract, sizeof r.contract);
  return FIX_STRING_OBJECT_POOL_MAP::Key(code);
}

}  // namespace

FIX_STRING_OBJECT_POOL_MAP::FIX_STRING_OBJECT_POOL_MAP(int capacity) {
  index_.max_load_factor(1.0f);
  if (capacity <= 0) return;
  // Zeroed by the allocator: a large block comes as fresh pages that cost nothing until touched.
  void* block = std::calloc(static_cast<std::size_t>(capacity), sizeof(ContractTradeInfo));
  if (block == nullptr) throw std::bad_alloc();
  records_ = static_cast<ContractTradeInfo*>(block);
  capacity_ = capacity;
  // Must precede reserve, which sizes by the load factor: 1000 records at 0.5 need at least 2000
  // buckets.
  index_.max_load_factor(0.5f);
  index_.reserve(static_cast<std::size_t>(capacity));  // buckets only: it never rehashes while filling
}

FIX_STRING_OBJECT_POOL_MAP::FIX_STRING_OBJECT_POOL_MAP(int capacity, std::shared_ptr<const SharedImage> image) {
  void* view = image->pages->mapView(recordBytes(capacity));
  if (view == nullptr) throw std::bad_alloc();
  records_ = static_cast<ContractTradeInfo*>(view);
  viewBytes_ = recordBytes(capacity);
  capacity_ = capacity;
  // New records go after the shared ones: an image of 300 makes slot 300 the next fresh one. The
  // count must be read before image is moved away.
  used_ = static_cast<int>(image->count);
  image_ = std::move(image);
}

FIX_STRING_OBJECT_POOL_MAP::~FIX_STRING_OBJECT_POOL_MAP() {
  // A non-zero viewBytes_ marks mapped memory, which must not reach free.
  if (viewBytes_ > 0)
    platform::os::SharedPages::unmapView(records_, viewBytes_);
  else
    std::free(records_);
}

ContractTradeInfo* FIX_STRING_OBJECT_POOL_MAP::find(const char* code) const noexcept {
  if (code == nullptr) return nullptr;
  const Key key(code);
  // Own codes come first, because a code acquired again in a view has a newer slot here than in
  // the image.
  if (!index_.empty() || !image_) {
    const auto it = index_.find(key);
    if (it != index_.end()) return records_ + it->second;
  }
  if (image_) {
    const auto it = image_->index.find(key);
    if (it != image_->index.end()) return records_ + it->second;
  }
  return nullptr;
}

// Returns null when no slot is left. The caller must write the code into the record's contract
// field: until then isCurrent rejects the slot and copies leave it out.
ContractTradeInfo* FIX_STRING_OBJECT_POOL_MAP::acquire(const char* code) {
  int slot = -1;
  if (!freeList_.empty()) {
    slot = freeList_.back();
    freeList_.pop_back();
    // A reused slot still holds its former record; fresh slots are not cleared, so block and view
    // must supply them zeroed.
    std::memset(records_ + slot, 0, sizeof *records_);
  } else if (used_ < capacity_) {
    slot = used_++;
  } else {
    return nullptr;
  }
  index_.insert_or_assign(Key(code ? code : ""), slot);
  return records_ + slot;
}

ContractTradeInfo* FIX_STRING_OBJECT_POOL_MAP::findOrAcquire(const char* code) {
  if (ContractTradeInfo* known = find(code)) return known;
  return acquire(code);
}

std::size_t FIX_STRING_OBJECT_POOL_MAP::size() const noexcept {
  if (!image_) return index_.size();
  std::size_t n = image_->index.size();
  // Counts codes absent from the image: 300 imaged codes and 2 own ones, one of them in both, give
  // 301.
  for (const auto& [key, slot] : index_)
    if (image_->index.find(key) == image_->index.end()) ++n;
  return n;
}

bool FIX_STRING_OBJECT_POOL_MAP::isCurrent(int slot) const {
  // Only the record the index points at is current; an older one of a re-acquired code is skipped.
  const Key code = recordCode(records_[slot]);
  return code.c_str()[0] != '\0' && find(code.c_str()) == records_ + slot;
}

std::shared_ptr<const FIX_STRING_OBJECT_POOL_MAP::SharedImage> FIX_STRING_OBJECT_POOL_MAP::imageOfCurrentRecords() const {
  std::lock_guard<std::mutex> lock(imageMutex_);
  std::size_t count = 0;
  bool same = madeImage_ != nullptr;
  const auto* imaged = same ? static_cast<const ContractTradeInfo*>(madeImage_->pages->data()) : nullptr;
  for (int i = 0; i < used_; ++i) {
    if (!isCurrent(i)) continue;
    // The image is packed, so the n-th current record is compared with its n-th entry, whatever
    // slot it occupies here.
    if (same) same = count < madeImage_->count && std::memcmp(imaged + count, records_ + i, sizeof *records_) == 0;
    ++count;
  }
  // The count check catches a table that now has fewer current records than the image, all
  // matching so far.
  if (same && count == madeImage_->count) return madeImage_;
  if (count == 0) return nullptr;

  auto image = std::make_shared<SharedImage>();
  image->pages = platform::os::SharedPages::create(count * sizeof(ContractTradeInfo), [&](void* block) {
    auto* out = static_cast<ContractTradeInfo*>(block);
    // The block is sized for count records, so records and index must not change between the
    // counting pass and this one.
    for (int i = 0; i < used_; ++i)
      if (isCurrent(i)) *out++ = records_[i];
  });
  if (!image->pages) return nullptr;
  image->count = count;
  imaged = static_cast<const ContractTradeInfo*>(image->pages->data());
  image->index.max_load_factor(0.5f);
  image->index.reserve(count);
  // Slots are renumbered by packing: current slots 0, 1 and 3 become 0, 1 and 2.
  for (std::size_t i = 0; i < count; ++i) image->index.emplace(recordCode(imaged[i]), static_cast<int>(i));
  madeImage_ = image;
  return image;
}

std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP> FIX_STRING_OBJECT_POOL_MAP::shareCopy() const {
  if (capacity_ > 0) {
    if (std::shared_ptr<const SharedImage> image = imageOfCurrentRecords())
      return std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP>(new FIX_STRING_OBJECT_POOL_MAP(capacity_, std::move(image)));
  }
  // Nothing to share, or no shared pages: a private copy.
  auto copy = std::make_unique<FIX_STRING_OBJECT_POOL_MAP>(capacity_);
  for (int i = 0; i < used_; ++i) {
    if (!isCurrent(i)) continue;
    // Capacity is the same as the source's, so the current records fit; the assignment also fills
    // in the contract field.
    if (ContractTradeInfo* dst = copy->acquire(recordCode(records_[i]).c_str())) *dst = records_[i];
  }
  return copy;
}
