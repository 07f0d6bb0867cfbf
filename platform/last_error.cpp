/*
 * Keeps one last-error code per thread and turns codes into text: a fixed table of English system
 * texts, an "ERROR:%X" head, and a map from errno values onto Win32 codes.
 */
#include "platform/last_error.h"

#include <cerrno>
#include <cstdio>

namespace wexo {
namespace {
// Per thread, so a failure on one thread never replaces another thread's reason; it starts at 0,
// the success code.
thread_local uint32_t t_lastError = 0;

struct MessageText {
  uint32_t code;
  const char* text;
};

// Worded exactly as the system's English message table words them, so the
// program's messages read the same on every platform.
constexpr MessageText kMessages[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {50, "The request is not supported."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {1006, "The volume for a file has been externally altered so that the opened file is no longer valid."},
    {1921, "The name of the file cannot be resolved by the system."},
};
}  // namespace

uint32_t LastError() { return t_lastError; }
void SetLastError(uint32_t code) { t_lastError = code; }

std::string SystemMessageText(uint32_t code) {
  // A linear search; an unknown code gives an empty text, so ErrorMessage then ends in the blank
  // line alone.
  for (const auto& m : kMessages)
    if (m.code == code) {
      std::string text = std::string(m.text) + "\r\n";
      if (text.size() > 259) text.resize(259);
      return text;
    }
  return {};
}

std::string ErrorLine(uint32_t code, std::string_view what) {
  char head[32];
  // "ERROR:", at most eight hex digits, a space and the zero fit in 32 bytes; code 1006 gives
  // "ERROR:3EE ".
  std::snprintf(head, sizeof head, "ERROR:%X ", code);
  return std::string(head).append(what);
}

std::string ErrorMessage(uint32_t code, std::string_view what) {
  return ErrorLine(code, what) + "\r\n\r\n" + SystemMessageText(code);
}

uint32_t Win32ErrorFromErrno(int err) {
  // Several errno values share one code, as EACCES, EPERM, EISDIR and EROFS all become
  // ERROR_ACCESS_DENIED; any value not listed becomes ERROR_GEN_FAILURE, 31.
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    // Outside Windows, ERROR_TOO_MANY_OPEN_FILES is 4, so the table words it "The system cannot
    // open the file."
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EFBIG:
    case EOVERFLOW: return ERROR_FILE_TOO_LARGE;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace wexo
