#include "platform/read_file.h"

#include <algorithm>

#include "platform/last_error.h"

namespace wexo {

bool ReadHostFile(const std::string& hostPath, size_t limit, std::string* text, bool folderMissing, uint64_t sizeCap,
                  FileFailure* failure) {
  text->clear();
  OpenedFile file;
  if (!OpenRegularFile(hostPath, sizeCap, &file, failure, folderMissing)) return false;
  // The size fstat gave bounds the first allocation; a file that grows while
  // it is read is still cut at `limit`.
  const size_t want = size_t(std::min<uint64_t>(file.size(), limit));
  text->resize(want);
  int64_t got = want ? ReadFileBytesUpTo(file.fd.get(), 0, want, reinterpret_cast<uint8_t*>(text->data())) : 0;
  if (got < 0) {
    if (failure) *failure = FileFailure{LastError(), hostPath + ": cannot be read"};
    text->clear();
    return false;
  }
  text->resize(size_t(got));
  // Files whose size fstat does not tell (some virtual files say 0) are read
  // on until they end or reach the limit.
  char buf[65536];
  while (uint64_t(got) == want && text->size() < limit) {
    const int64_t n = ReadFileBytesUpTo(file.fd.get(), text->size(), std::min(sizeof buf, limit - text->size()),
                                        reinterpret_cast<uint8_t*>(buf));
    if (n <= 0) break;
    text->append(buf, size_t(n));
  }
  return true;
}

}  // namespace wexo
