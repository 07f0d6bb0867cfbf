#pragma once
// Win32-style error codes: every data-layer operation that fails returns 0,
// null or -1 and leaves its reason in the calling thread's last-error code,
// which the window turns into "ERROR:%X ..." messages with the system text.
#include <cstdint>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_INVALID_DATA = 13;
inline constexpr uint32_t ERROR_OUTOFMEMORY = 14;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr uint32_t ERROR_FILE_INVALID = 1006;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
inline constexpr uint32_t ERROR_CANT_RESOLVE_FILENAME = 1921;
#endif

namespace wexo {

// The calling thread's last-error code.
uint32_t LastError();
void SetLastError(uint32_t code);

// The system's English message text for a code, as the system's message
// table words it (ending in "\r\n"), at most 259 characters; empty for a code
// the table does not know.
std::string SystemMessageText(uint32_t code);

// "ERROR:%X <what>" with the code in upper-case hexadecimal.
std::string ErrorLine(uint32_t code, std::string_view what);

// "ERROR:%X <what>\r\n\r\n<system text>": the shape of every error message box.
std::string ErrorMessage(uint32_t code, std::string_view what);

// The Win32 code that matches a POSIX errno value.
uint32_t Win32ErrorFromErrno(int err);

}  // namespace wexo
