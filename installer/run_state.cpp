// The installer's run-state globals and the flag changes of the silent and automatic modes.
#include "installer/run_state.h"

bool AutomaticMode = false;
bool SilentMode = false;
bool UninstallMode = false;
bool MinimizedMode = false;

String InstallDirW;
String InstallDirA;
String ProductName;
String UninstallKeyName;
String RunAfterInstall;
String BatchAdditions[kBatchAdditionCount];

uint64_t SessionNumber = 0;
uint64_t ProductFlags = 0;
uint32_t ProductFlags2 = 0;
String FailureText;
int InstallType = kInstallTypeUnset;

HINSTANCE InstanceHandle = nullptr;
HICON SmallProgramIcon = nullptr;
HICON LargeProgramIcon = nullptr;
HWND ProgressDialog = nullptr;
HWND BackgroundWindow = nullptr;

bool ExistingInstallation = false;
String OldVersionA;
String OldVersionW;
String StartMenuFolder;
String UninstallDataDirW;
String SharedDirW;

String ExistingLocationW;
String OldStartMenuFolder;
String UninstallDataDirA;
bool RemovableInstallDrive = false;
int64_t RequiredSpace = -1;

PtrVector<String> SharedFileList;
PtrVector<String> ComServerList;
PtrVector<String> TypeLibraryList;
HashTable<bool, String> InstalledFileSet;
String FontList;
String SharedFiles;

bool HasFlagL(uint32_t bits) { return (uint32_t(ProductFlags) & bits) != 0; }
bool HasFlagH(uint32_t bits) { return (uint32_t(ProductFlags >> 32) & bits) != 0; }
bool HasFlagF(uint32_t bits) { return (ProductFlags2 & bits) != 0; }

namespace {

// Low word: no folder dialog and no folder confirmation; no background window, no
// existing-installation question, no Cancel button.
constexpr uint32_t kSilentClearL = 0x80 | 0x80000000u;
constexpr uint32_t kSilentSetL = 0x20000000 | 0x10000000 | 0x400000 | 0x200000;
// High word: no start-menu dialog, no version comparison, no old-version question; no greeting.
constexpr uint32_t kSilentClearH = 0x4 | 0x8 | 0x10 | 0x200 | 0x1000 | 0x80000;
constexpr uint32_t kSilentSetH = 0x800;

}  // namespace

uint64_t ApplySilentMode(uint64_t productFlags) {
  uint32_t low = (uint32_t(productFlags) & ~kSilentClearL) | kSilentSetL;
  uint32_t high = (uint32_t(productFlags >> 32) & ~kSilentClearH) | kSilentSetH;
  return (uint64_t(high) << 32) | low;
}

void ApplySilentModeFlags() {
  if (SilentMode) ProductFlags = ApplySilentMode(ProductFlags);
}

void ApplyAutomaticSetting(int value) {
  if (value == 1) AutomaticMode = true;
  else if (value == 2 && !SilentMode) AutomaticMode = false;
}
