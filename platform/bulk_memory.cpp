#include "platform/bulk_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace wexo {

void* AllocateBulk(size_t bytes) {
  if (bytes < kBulkMappedFrom) return std::malloc(bytes == 0 ? 1 : bytes);
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Only a hint: without huge pages the block works as well.
  ::madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void FreeBulk(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < kBulkMappedFrom)
    std::free(block);
  else
    ::munmap(block, bytes);
}

}  // namespace wexo
