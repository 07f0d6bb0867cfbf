#pragma once
// wexo_airports_query: the program's answers on the command line, for scripts
// and for checking the window. It works on the same core and chooses its
// simulator the way the window does.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace wexo::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;         // bad command line
inline constexpr int kExitNothingFound = 3;  // no simulator, airport, row or scenery file name
inline constexpr int kExitUnreadable = 4;    // an index or scenery file cannot be read

// The text of --help.
std::string HelpText();

// A command's standard output. With a stream, what is appended goes out in
// pieces as it gathers, so a listing of any length is never held whole;
// without one it is all kept in text().
class CommandOutput {
 public:
  explicit CommandOutput(std::FILE* stream = nullptr) : m_stream(stream) {
    // A piece and a row's room: the buffer never grows (and copies) while
    // rows go out.
    if (m_stream) m_buffer.reserve(kPiece + 8 * 1024);
  }
  ~CommandOutput() { Flush(); }
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;

  CommandOutput& operator+=(std::string_view text) {
    m_buffer += text;
    Pump();
    return *this;
  }
  // For writers that append in place: append to buffer(), then Pump().
  std::string& buffer() { return m_buffer; }
  void Pump() {
    if (m_stream && m_buffer.size() >= kPiece) Flush();
  }
  // Writes out whatever is held (nothing without a stream).
  void Flush();
  // What is held: everything appended when there is no stream.
  const std::string& text() const { return m_buffer; }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  std::FILE* m_stream;
  std::string m_buffer;
};

// Runs one command line (the arguments after the program name). Standard
// output's text goes to *out, standard error's is appended to *err, both
// UTF-8; returns the exit status.
int RunQuery(const std::vector<std::string>& args, CommandOutput* out, std::string* err);

}  // namespace wexo::cli
