/*
 * Copies every command-line argument, the program name included, into strings and returns
 * run_main's result as the exit status.
 */
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return vofont::run_main(args);
}
