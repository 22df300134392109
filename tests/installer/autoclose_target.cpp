// A program with one top-level window of the class and title its command line gives, for the
// AutoClose tests: it ends with 7 after WM_CLOSE, with 0 when WM_QUIT reaches its loop, and
// runs on until then (a terminated one ends with the code its terminator gave).
#include "core/platform.h"

#include <shellapi.h>

namespace {

constexpr int kClosedExitCode = 7;

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    PostQuitMessage(kClosedExitCode);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 3) return 2;
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = TargetProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = arguments[1];
  if (RegisterClassW(&windowClass) == 0) return 3;
  HWND window = CreateWindowExW(0, arguments[1], arguments[2], WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return 4;
  ShowWindow(window, SW_SHOWMINIMIZED);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return message.message == WM_QUIT ? int(message.wParam) : 5;
}
