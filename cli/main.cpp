// wexo_airports_query: see cli/query_tool.h and --help.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/query_tool.h"

int main(int argc, char** argv) {
  // Rows go out while the search still prints; messages follow them.
  wexo::cli::CommandOutput out(stdout);
  std::string err;
  int status;
  // The readers report failures as codes; anything thrown past them (memory
  // running out on a huge input) still ends with a message, not an abort.
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    status = wexo::cli::RunQuery(args, &out, &err);
  } catch (const std::bad_alloc&) {
    err += "wexo_airports_query: not enough memory to read the simulator's files.\n";
    status = wexo::cli::kExitUnreadable;
  } catch (const std::exception& e) {
    err += std::string("wexo_airports_query: ") + e.what() + "\n";
    status = wexo::cli::kExitUnreadable;
  }
  out.Flush();
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return status;
}
