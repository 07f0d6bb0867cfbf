#pragma once
// wexo_airports_query: the program's answers on the command line, for scripts
// and for checking the window. It works on the same core and chooses its
// simulator the way the window does.
#include <string>
#include <vector>

namespace wexo::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;          // bad command line
inline constexpr int kExitNothingFound = 3;   // no simulator, airport, row or scenery file name
inline constexpr int kExitUnreadable = 4;     // an index or scenery file cannot be read

// The text of --help.
std::string HelpText();

// Runs one command line (the arguments after the program name). Standard
// output's text is appended to *out, standard error's to *err, both UTF-8;
// returns the exit status.
int RunQuery(const std::vector<std::string>& args, std::string* out, std::string* err);

}  // namespace wexo::cli
