// formconv: converts form files between the class library's text notation
// and its binary component stream ("TPF0"), so that tests and demo data can
// be written by hand. The direction follows the input: a binary stream
// becomes text, anything else is read as text.
//
//   formconv INPUT OUTPUT
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "rtl/ObjectText.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: formconv INPUT OUTPUT\n"
                         "  converts a binary form file (TPF0) to text, or text to binary\n");
    return 2;
  }
  try {
    std::ifstream In(argv[1], std::ios::binary);
    if (!In) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::string Input((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    bool Binary = Input.compare(0, 4, "TPF0") == 0;
    std::string Output = Binary ? vx::ObjectBinaryToText(Input) : vx::ObjectTextToBinary(Input);
    std::ofstream Out(argv[2], std::ios::binary | std::ios::trunc);
    Out.write(Output.data(), static_cast<std::streamsize>(Output.size()));
    Out.close();
    if (!Out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "formconv: %s\n", E.what());
    return 1;
  }
  return 0;
}
