// installer.exe that faults on request, for the crash runs: VQ_CRASH_AT names the phase
// before whose step it faults, VQ_CRASH_KIND the fault ("write": a write to address 0,
// "call": a call through a null pointer, "recursion": endless recursion), VQ_CRASH_THREAD
// "worker" a thread of its own for the fault (the main thread waits for it). VQ_SUPPORT_ADDRESS
// and VQ_CRASH_ENDPOINT, when set, take the place of the build's settings.
#include <cstdlib>
#include <cstring>

#include "core/platform.h"
#include "installer/app_info.h"
#include "installer/run_phases.h"

namespace {

bool ReadVariable(const char* name, char* value, DWORD size) {
  DWORD n = GetEnvironmentVariableA(name, value, size);
  return n > 0 && n < size;
}

// Keeps the compiler from seeing the end of the recursion or the null pointer.
volatile int recursion_limit = 0x7FFFFFFF;
void (*volatile null_function)() = nullptr;
int* volatile null_data = nullptr;

__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[depth % 512] = static_cast<char>(depth);
  if (depth >= recursion_limit) return frame[0];
  return Recurse(depth + 1) + frame[depth % 512];
}

// A call, not a jump, from a frame of its own: a program built with frame pointers faults so.
__attribute__((noinline, optimize("no-omit-frame-pointer", "no-optimize-sibling-calls"))) int CallThroughNull() {
  null_function();
  return recursion_limit;
}

void Fault(const char* kind) {
  if (strcmp(kind, "call") == 0) CallThroughNull();
  if (strcmp(kind, "recursion") == 0) Recurse(0);
  *null_data = 1;
}

char fault_kind[32] = "write";

DWORD WINAPI FaultingThread(void*) {
  Fault(fault_kind);
  return 0;
}

int CrashPhase() {
  char value[16];
  return ReadVariable("VQ_CRASH_AT", value, sizeof value) ? atoi(value) : 0;
}

void FaultBeforePhase(int phase) {
  if (phase != CrashPhase()) return;
  ReadVariable("VQ_CRASH_KIND", fault_kind, sizeof fault_kind);
  char thread[16] = "main";
  ReadVariable("VQ_CRASH_THREAD", thread, sizeof thread);
  if (strcmp(thread, "worker") != 0) Fault(fault_kind);
  HANDLE worker = CreateThread(nullptr, 0, FaultingThread, nullptr, 0, nullptr);
  if (worker != nullptr) WaitForSingleObject(worker, INFINITE);
}

void TakeSettingFromEnvironment(const char* name, String& setting) {
  char value[512];
  if (ReadVariable(name, value, sizeof value)) setting = value;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  TakeSettingFromEnvironment("VQ_SUPPORT_ADDRESS", AppInfo.supportAddress);
  TakeSettingFromEnvironment("VQ_CRASH_ENDPOINT", AppInfo.crashReportEndpoint);
  BeforePhaseStep = FaultBeforePhase;
  RunInstaller(instance);
}
