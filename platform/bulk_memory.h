#pragma once
// Memory for arrays of millions of elements that are written before they
// are read: large blocks come straight from the system with a hint for huge
// pages (a few page faults instead of one per 4 KB), and the elements of a
// vector are left unset until written (no pass of zeros over memory about
// to be overwritten).
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace wexo {

// Blocks of this size and more are mapped on their own.
inline constexpr size_t kBulkMappedFrom = size_t(1) << 21;

// Null when the system has no memory to give.
void* AllocateBulk(size_t bytes);
void FreeBulk(void* block, size_t bytes);

template <typename T>
struct BulkAllocator {
  using value_type = T;
  BulkAllocator() = default;
  template <typename U>
  BulkAllocator(const BulkAllocator<U>&) {}
  T* allocate(size_t n) {
    void* block = AllocateBulk(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t n) { FreeBulk(block, n * sizeof(T)); }
  // Made with no value: left as it is, to be written later.
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(at)) U;
    else
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const BulkAllocator<U>&) const {
    return true;
  }
};

template <typename T>
using BulkVector = std::vector<T, BulkAllocator<T>>;

}  // namespace wexo
