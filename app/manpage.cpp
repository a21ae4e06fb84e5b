// Writes the manual page vofont.1 from the same table as --help: manpage OUT DATE
#include <fstream>
#include <iostream>

#include "cli.h"
#include "usage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vofont_manpage OUT DATE\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << vofont::manual_page(vofont::kVersion, argv[2]);
  out.close();
  if (!out) {
    std::cerr << "vofont_manpage: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
