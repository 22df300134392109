// What the uninstaller reads before it removes anything, and the steps that share it.
#pragma once
#include <cstdint>

#include "core/hash_table.h"
#include "core/ptr_vector.h"
#include "core/string_buffer.h"
#include "installer/uninstall_data.h"
#include "system/registry_key.h"

struct UninstallerState {
  String name;       // the /u: name
  String keyPath;    // below HKLM
  RegistryKey key;   // the product's Uninstall key, open only
  int bitness = 0;
  void* savedRedirection = nullptr;
  bool redirectionOff = false;
  String version;
  String addToPath;
  String fonts;      // 8-bit pairs of double-quoted tokens
  int fontMode = 2;
  String notifyUrl;
  String supportOffer;
  String desktopFolder;
  String namedUninstaller;  // the program UninstallString names
  String sharedPath;
  String productRegistry;
  UninstallDataLists lists;
  // The lower-cased UTF-16 paths of the files this run deleted.
  HashTable<bool, String> deletedFileSet;
  // The list's folder entries without their mark (8-bit path form).
  PtrVector<String> folderList;
};

struct BackgroundStyle;

// The least time each status text of the progress page stays in view.
constexpr uint32_t kStatusHoldMs = 700;

// A text value of the key as UTF-16, and one the installation wrote as 8-bit text; empty
// when absent.
String ReadWideValue(RegistryKey& key, const wchar_t* name);
String ReadAnsiValue(RegistryKey& key, const char* name);

// The background window's look from the key's values, and the window with it unless the
// installation had none (L 0x20000000) or the run is silent; the kept picture with L 0x8000,
// the installation's uninstall.ico as the window icon.
void FillUninstallBackground(RegistryKey& key, BackgroundStyle& style);
void ShowUninstallWindow(UninstallerState& state);

// The removal, in the order of the run.
void RunFirstUninstallBatch(UninstallerState& state);
void UndoAssociations(UninstallerState& state);
void RemoveFonts(UninstallerState& state);
void DeleteInstallLog();
void ReleaseSharedFiles(UninstallerState& state);
void UnpinTaskbarEntries(UninstallerState& state);
void RemoveMsiPackages(UninstallerState& state);
void RemoveListedItems(UninstallerState& state);
void RemovePendingAndConditional(UninstallerState& state);
void RemoveListedFolders(UninstallerState& state);
void RewriteUninstallData(UninstallerState& state);
void RemoveStartMenuFolder();

// The end of it.
void RemoveProductRegistry(UninstallerState& state);
void UndoRegistry2(UninstallerState& state);
void RemoveFirewallEntries(UninstallerState& state);
void RemoveDrivers(UninstallerState& state);
void RemoveInstallFolderTree();
void FinishWithoutFailures(UninstallerState& state);
void NotifyAndRestoreRedirection(UninstallerState& state);
// The file-system redirection back on when a 64-bit product's run turned it off; once.
void RestoreRedirection(UninstallerState& state);
bool ReportOutcome();

// A folder that no climb of the uninstaller removes: one of the shell's own folders
// (desktop, start menu, programs, startup, documents, application data, profile, each in
// its common form too) or a folder that the tree deletion protects.
bool IsKeptFolder(const String& folderW);
