/*
 * Builds the texts shown for a Failure: ErrorMessage gives the head and the system text, a field
 * at fault adds its file, offset and text, and the terminal form is converted to UTF-8 with single
 * "\n" line ends.
 */
#include "platform/failure_message.h"

#include <cstdio>

#include "platform/last_error.h"
#include "platform/windows1252.h"

namespace wexo {

std::string TerminalLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a "\r" directly before "\n" is dropped, so "\r\n" becomes "\n" while a lone "\r" is
    // kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // Trailing "\n"s were stripped first, so "a\r\n\r\n" gives "a\n" and an empty text gives "\n".
  return out + "\n";
}

std::string FailureMessage(const Failure& failure, std::string_view what, MessageForm form) {
  std::string box = ErrorMessage(failure.code, what);
  if (!failure.field.empty()) {
    char where[64];
    std::snprintf(where, sizeof where, " at offset 0x%08llX (%llu)", static_cast<unsigned long long>(failure.offset),
                  static_cast<unsigned long long>(failure.offset));
    box += "\r\n" + failure.file + where + ": " + Utf8ToWindows1252(failure.text) + ".";
  }
  // With a field at fault the text is already in the offset line, so it gets a line of its own
  // only otherwise.
  const bool textLine = failure.field.empty() && !failure.text.empty();
  if (form == MessageForm::kErrorBox) return textLine ? box + Utf8ToWindows1252(failure.text) + "\r\n" : box;
  // Only the box is converted, because failure.text is already UTF-8.
  return TerminalLines(Windows1252ToUtf8(box)) + (textLine ? failure.text + "\n" : "");
}

}  // namespace wexo
