#pragma once
// Scratch memory for work over millions of elements that is written before
// it is read: large blocks come straight from the system with a hint for
// huge pages (a few page faults instead of one per 4 KB), and the elements
// of a vector are left unset until written (no pass of zeros over memory
// about to be overwritten).
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace wexo {

// Blocks of this size and more are mapped on their own.
inline constexpr size_t kScratchMappedFrom = size_t(1) << 21;

// Null when the system has no memory to give.
void* AllocateScratch(size_t bytes);
void FreeScratch(void* block, size_t bytes);

template <typename T>
struct ScratchAllocator {
  using value_type = T;
  ScratchAllocator() = default;
  template <typename U>
  ScratchAllocator(const ScratchAllocator<U>&) {}
  T* allocate(size_t n) {
    void* block = AllocateScratch(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t n) { FreeScratch(block, n * sizeof(T)); }
  // Made with no value: left as it is, to be written later.
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(at)) U;
    else
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ScratchAllocator<U>&) const {
    return true;
  }
};

template <typename T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;

}  // namespace wexo
