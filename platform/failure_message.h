#pragma once
// The messages the front ends show for a Failure (platform/result.h), in
// the form each shows them: the window's error box or the query tool's
// standard error. The core gives Failures; only these make texts of them.
#include <string>
#include <string_view>

#include "platform/result.h"

namespace wexo {

enum class MessageForm {
  kErrorBox,  // Windows-1252, lines ended by "\r\n", as the system's texts end
  kTerminal,  // UTF-8, lines ended by "\n", the last one too
};

// The message for a failure to do `what` (Windows-1252, "Cannot open
// INDEX_FILE."): "ERROR:%X <what>", a blank line and the system's text for
// the code; then, when a field is at fault, a blank line and "<file> at
// offset 0x%08llX (%llu): <text>." (the file as its reader names it, a
// Windows path in Windows-1252); otherwise the text, if any, on a line of
// its own (UTF-8 in the failure, as a host path's account is).
std::string FailureMessage(const Failure& failure, std::string_view what, MessageForm form);

// A message of the error box's form with its line ends as a terminal shows
// them: "\r\n" becomes "\n", and it ends in exactly one "\n". The text's
// code page is left as it is.
std::string TerminalLines(std::string_view text);

}  // namespace wexo
