// A library without registration exports, which regsvr32 loads and refuses.
#include "core/platform.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
