// wexo_airports_query: see cli/query_tool.h and --help.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/query_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Rows go out while the search still prints; messages follow them.
  wexo::cli::CommandOutput out(stdout);
  std::string err;
  const int status = wexo::cli::RunQuery(args, &out, &err);
  out.Flush();
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return status;
}
