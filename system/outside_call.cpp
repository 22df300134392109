// The catch-all guard: an exception-registration record on fs:[0] for structured exceptions, try/catch for C++ ones.
#include "system/outside_call.h"

#include "core/platform.h"

namespace {

// On i686 with DWARF unwinding, catch(...) never sees a structured exception: the
// process would die in the system's last handler. So the guard links a registration
// record of its own into the thread's chain at fs:[0]; its handler unlinks it (and the
// dispatcher's frames above it) and jumps back to where the guard began.
struct GuardRecord {
  GuardRecord* next;
  void* handler;
  void* jump[5];  // __builtin_setjmp's buffer
  uint32_t code;
};

GuardRecord* ChainHead() {
  GuardRecord* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(GuardRecord* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT*, void*) {
  if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  GuardRecord* record = static_cast<GuardRecord*>(frame);
  record->code = exception->ExceptionCode;
  SetChainHead(record->next);
  __builtin_longjmp(record->jump, 1);
}

// Kept out of line so that the C++ handler's frame lies inside the registration record's.
__attribute__((noinline)) bool CallCatching(void (*call)(void*), void* context) {
  try {
    call(context);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool RunGuarded(void (*call)(void* context), void* context, uint32_t* faultCode) {
  volatile GuardRecord record;
  record.next = ChainHead();
  record.handler = reinterpret_cast<void*>(&GuardHandler);
  record.code = 0;
  GuardRecord* self = const_cast<GuardRecord*>(&record);
  if (__builtin_setjmp(self->jump) != 0) {
    if (faultCode) *faultCode = self->code;
    return false;
  }
  SetChainHead(self);
  bool completed = CallCatching(call, context);
  SetChainHead(self->next);
  if (!completed && faultCode) *faultCode = kCppExceptionCode;
  return completed;
}
