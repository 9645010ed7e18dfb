// A zip archive as Arkiva finds it before an update: its directory read
// (the end records, Zip64, the central and local headers, the recovery
// scan of a damaged archive).
#include "FuzzSupport.h"
#include "arkiva/ZipFormat.h"
#include "rtl/StringStream.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TStringStream Stream{std::string(fuzz::AsText(Data, Size))};
  TZipDirectory Directory;
  fuzz::Expect([&] {
    ReadZipDirectory(Stream, Directory);
    for (const TZipRecord& R : Directory.Records) ZipUnicodeName(R.Central);
  });
  return 0;
}
