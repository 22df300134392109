// Kernel32 functions that some Windows versions lack, looked up by name on first use.
#include "system/kernel32_functions.h"

#include <iterator>

#include "core/fatal.h"
#include "system/dynamic_library.h"

namespace {

// Turns an enum value into an index shared by three tables: the export names, the addresses found
// so far and the flags that hold a function empty. A lookup reads the slot, asks kernel32 while
// the slot is null, and sets the last error when it ends without an address.
struct Kernel32Row {
  const char* name;
  bool lookUpEachCall;
};

// In the order of Kernel32Function.
constexpr Kernel32Row kRows[] = {
    {"GetTimeZoneInformationForYear", false},
    {"GetProductInfo", false},
    {"GetNativeSystemInfo", false},
    {"GetProcessTimes", false},
    {"Wow64DisableWow64FsRedirection", false},
    {"Wow64RevertWow64FsRedirection", false},
    {"TryEnterCriticalSection", false},
    {"BeginUpdateResourceW", false},
    {"UpdateResourceA", false},
    {"EndUpdateResourceA", false},
    {"MoveFileExW", false},
    {"GetFinalPathNameByHandleW", false},
    {"GetVolumeInformationW", false},
    {"GetFileInformationByHandleEx", false},
    {"GetDiskFreeSpaceExA", true},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));
// A value inserted before the last one without its row stops the build; the order of the rows is
// not checked.
static_assert(static_cast<int>(Kernel32Function::GetDiskFreeSpaceExA) == kRowCount - 1,
              "one row per Kernel32Function, in its order");

// Plain pointer stores: any thread may bind a slot, and every binding writes the same address.
constinit void* slots[kRowCount] = {};
constinit bool heldEmpty[kRowCount] = {};

int RowIndex(Kernel32Function function) {
  int index = static_cast<int>(function);
  if (index < 0 || index >= kRowCount) InternalFatalError("vq_system", __LINE__);
  return index;
}

}  // namespace

void* FindKernel32Function(Kernel32Function function) {
  int index = RowIndex(function);
  void* address = heldEmpty[index] ? nullptr : slots[index];
  // A held function skips the lookup and leaves its slot alone, so a stored address serves again
  // once the hold ends.
  if (address == nullptr && !heldEmpty[index]) {
    GetProcFromModule(GetKernel32Handle(), kRows[index].name, &address);
    // A row looked up on each call leaves its slot null, which sends the next call to kernel32
    // again.
    if (!kRows[index].lookUpEachCall) slots[index] = address;
  }
  if (address == nullptr) SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return address;
}

void HoldKernel32FunctionEmpty(Kernel32Function function, bool empty) { heldEmpty[RowIndex(function)] = empty; }
