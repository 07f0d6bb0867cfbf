/*
 * Both directions go through the platform's UTF-16 converters; QChar and char16_t are both 16-bit
 * code units, so the buffers are reinterpreted directly.
 */
#include "controls/windows1252_text.h"

#include "platform/windows1252.h"

namespace wexo::ui {

QString FromWindows1252(std::string_view bytes) {
  const std::u16string units = Windows1252ToUtf16(bytes);
  return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

std::string ToWindows1252(const QString& text) {
  return Utf16ToWindows1252(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

}  // namespace wexo::ui
