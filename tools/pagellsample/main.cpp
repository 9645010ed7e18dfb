// pagell-sample: writes a print file as a DOS program would, for trying
// Pagell by hand. "pagell-sample OUT" writes the five-sheet sample of every
// feature; "pagell-sample --listing N OUT" a listing of N sheets of 66 lines
// by 132 columns.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pagellsample/PrintFileWriter.h"

int main(int argc, char** argv) {
  std::string Bytes, Out;
  if (argc == 2) {
    Bytes = vx::printfile::FeatureSample().Bytes;
    Out = argv[1];
  } else if (argc == 4 && std::string(argv[1]) == "--listing" && std::atoi(argv[2]) > 0) {
    Bytes = vx::printfile::Listing(std::atoi(argv[2]));
    Out = argv[3];
  } else {
    std::fprintf(stderr, "usage: pagell-sample OUT | pagell-sample --listing PAGES OUT\n");
    return 2;
  }
  std::ofstream F(Out, std::ios::binary);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  F.close();
  if (!F) {
    std::fprintf(stderr, "pagell-sample: cannot write %s\n", Out.c_str());
    return 1;
  }
  return 0;
}
