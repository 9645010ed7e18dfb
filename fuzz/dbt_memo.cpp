// A memo file (.dbt) as another program may have left it: its header, the
// memo texts at the first blocks and LOBs at blocks and byte offsets.
#include "FuzzSupport.h"
#include "dbf/DbtFile.h"
#include "dbf/ProxyStream.h"
#include "rtl/MemoryStream.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TProxyStream Stream;
  Stream.SetProxyStreamType(pstInnerStream);
  Stream.InnerStream()->Write(Data, static_cast<int>(Size));
  Stream.Open();
  TVxDbtFile File(&Stream, "memory.dbt", 0);
  fuzz::Expect([&] { File.DosHeader(); });
  const uint32_t Blocks = static_cast<uint32_t>(Size / DbtBlockSize) + 2;
  for (uint32_t B = 0; B < Blocks && B < 16; ++B) {
    fuzz::Expect([&] { File.ReadMemo(B); });
    fuzz::Expect([&] { File.ReadLob(B); });
    fuzz::Expect([&] { File.ReadLob(B * DbtBlockSize + DbtSignatureSize); });
  }
  return 0;
}
