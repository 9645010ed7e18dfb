// The filter test of the in-memory datasets, which must not raise in the
// middle of a record scan: a filter handler that raises makes its row fail,
// and only the first such exception of a scan is reported (through the
// dataset's InternalHandleException, the application's handler), so that a
// broken handler costs the user one message, not one per row. A scan ends
// when the dataset tells its controls that its records changed or scrolled.
#pragma once

#include <exception>

namespace vx {

class TFilterReport {
 public:
  // Accepts() answers whether the row passes; Report() is called inside the
  // catch block of the first exception of the scan.
  template <typename FAccepts, typename FReport>
  bool Test(FAccepts&& Accepts, FReport&& Report) {
    try {
      return Accepts();
    } catch (...) {
      if (!FReported) {
        FReported = true;
        Report();
      }
      return false;
    }
  }
  void EndScan() { FReported = false; }

 private:
  bool FReported = false;
};

}  // namespace vx
