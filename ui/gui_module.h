// GuiModule: the toolkit's one static object, which ties it to the core library from start-up to exit.
#pragma once
#include "core/fatal.h"
#include "core/memory.h"
#include "core/platform.h"
#include "system/dynamic_library.h"

// Optional system functions bound by name when the module is built; a missing one stays
// null. This program calls none of them.
struct GuiEntryPoints {
  void* enumDisplayMonitors = nullptr;
  void* getMonitorInfoA = nullptr;
  void* blockInput = nullptr;
  void* messageBoxTimeoutW = nullptr;
  void* setCurrentProcessExplicitAppUserModelId = nullptr;
  void* dwmFlush = nullptr;
  void* dwmIsCompositionEnabled = nullptr;
  void* dwmGetWindowAttribute = nullptr;
  void* dwmSetWindowAttribute = nullptr;
  void* getDpiForMonitor = nullptr;
};

// Registered with the memory-release registry, it trims the font cache when an allocation
// fails; it installs the fatal-message boxes, binds GuiEntryPoints, and at exit deletes the
// shared monospace font and unloads dwmapi.dll and shcore.dll.
class GuiModule : public MemoryReleaser {
public:
  GuiModule();
  ~GuiModule() override;
  bool ReleaseMemory() override;
  const GuiEntryPoints& EntryPoints() const { return entryPoints_; }
  bool IsDwmLoaded() const { return dwmapi_.Handle() != nullptr; }
  bool IsShcoreLoaded() const { return shcore_.Handle() != nullptr; }

private:
  GuiEntryPoints entryPoints_;
  DynamicLibrary dwmapi_{kLoadFromSystemFolder};
  DynamicLibrary shcore_{kLoadFromSystemFolder};
};

// The module of the process, built among the core library's static objects.
GuiModule& TheGuiModule();

// The boxes the module installs as the core library's narrow and wide fatal-message handlers
// when it is built: FatalMessageBoxA and FatalMessageBoxW unless others are given here first;
// given later, they are installed at once. WinMain replaces both handlers with the run's own.
void SetFatalMessageBoxes(FatalHandlerA narrow, FatalHandlerW wide);

// The monospace font that the window half shares between its text fields; the module
// deletes it at exit. Setting a new one deletes the older one.
void SetSharedMonospaceFont(HFONT font);
HFONT SharedMonospaceFont();
