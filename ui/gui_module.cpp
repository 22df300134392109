// The toolkit's static module: optional entry points, fatal boxes, font-cache trimming and the shared monospace font.
#include "ui/gui_module.h"

#include "core/init_order.h"
#include "system/outside_call.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"

namespace {

// Ties the toolkit to the core library for the life of the process: building the static module
// installs the two fatal-message handlers and binds optional system functions by name, and
// destroying it drops those bindings along with the shared font. The handler pointers, the built
// flag and the font are constant-initialised, so the setters work even when another static object
// calls them before the module is built. Handlers stored that early are installed by the
// constructor.
constinit FatalHandlerA fatal_box_narrow = FatalMessageBoxA;
constinit FatalHandlerW fatal_box_wide = FatalMessageBoxW;
constinit bool module_built = false;
constinit HFONT shared_monospace_font = nullptr;

void InstallFatalBoxes() {
  if (fatal_box_narrow != nullptr) SetFatalErrorHandler(fatal_box_narrow);
  if (fatal_box_wide != nullptr) SetFatalErrorHandlerW(fatal_box_wide);
}

void DeleteSharedMonospaceFont() {
  HFONT font = shared_monospace_font;
  // Cleared before the deletion, so SharedMonospaceFont never hands out a handle that is already
  // gone.
  shared_monospace_font = nullptr;
  // At exit a broken GDI must not turn the end of the process into a crash report.
  if (font != nullptr) CallGuarded([font] { DeleteObject(font); });
}

}  // namespace

GuiModule::GuiModule() {
  InstallFatalBoxes();
  module_built = true;
  const ProcTableRow user32Rows[] = {
      {"EnumDisplayMonitors", &entryPoints_.enumDisplayMonitors, true},
      {"GetMonitorInfoA", &entryPoints_.getMonitorInfoA, true},
      {"BlockInput", &entryPoints_.blockInput, true},
      {"MessageBoxTimeoutW", &entryPoints_.messageBoxTimeoutW, true},
      {"SetCurrentProcessExplicitAppUserModelID", &entryPoints_.setCurrentProcessExplicitAppUserModelId, true},
      {nullptr, nullptr, false},
  };
  ResolveProcTable(GetUser32Handle(), user32Rows);
  const ProcTableRow dwmapiRows[] = {
      {"DwmFlush", &entryPoints_.dwmFlush, true},
      {"DwmIsCompositionEnabled", &entryPoints_.dwmIsCompositionEnabled, true},
      {"DwmGetWindowAttribute", &entryPoints_.dwmGetWindowAttribute, true},
      {"DwmSetWindowAttribute", &entryPoints_.dwmSetWindowAttribute, true},
      {nullptr, nullptr, false},
  };
  if (dwmapi_.Load("dwmapi.dll", kLoadFromSystemFolder)) dwmapi_.ResolveTable(dwmapiRows);
  const ProcTableRow shcoreRows[] = {
      {"GetDpiForMonitor", &entryPoints_.getDpiForMonitor, true},
      {nullptr, nullptr, false},
  };
  if (shcore_.Load("shcore.dll", kLoadFromSystemFolder)) shcore_.ResolveTable(shcoreRows);
}

GuiModule::~GuiModule() {
  DeleteSharedMonospaceFont();
  // The pointers return to null before the DLLs are unloaded, so none is left aimed into an
  // unmapped module.
  entryPoints_ = GuiEntryPoints();
  shcore_.Unload();
  dwmapi_.Unload();
  module_built = false;
}

bool GuiModule::ReleaseMemory() { return FontCache::Trim(); }

namespace {
__attribute__((init_priority(VQ_INIT_UI))) GuiModule gui_module;
}  // namespace

GuiModule& TheGuiModule() { return gui_module; }

void SetFatalMessageBoxes(FatalHandlerA narrow, FatalHandlerW wide) {
  fatal_box_narrow = narrow;
  fatal_box_wide = wide;
  if (module_built) InstallFatalBoxes();
}

void SetSharedMonospaceFont(HFONT font) {
  // Without this early return, setting the same font again would delete it and then store the dead
  // handle.
  if (font == shared_monospace_font) return;
  DeleteSharedMonospaceFont();
  shared_monospace_font = font;
}

HFONT SharedMonospaceFont() { return shared_monospace_font; }
