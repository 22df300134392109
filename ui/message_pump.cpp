// The message pumps, bounded per pass, and the busy cursor.
#include "ui/message_pump.h"

#include "system/ticks.h"

namespace {

// Drains the thread's message queue in bounded passes so that long work stays responsive, and
// keeps a nested busy count for the cursor. PumpPass repeats one of the single-message pumps until
// the quit flag, the limit or an empty queue stops it, and PumpMessagesFor strings such passes
// together with growing sleeps. The state is plain globals without a lock, so callers must share
// one thread.
constinit bool pumpQuit = false;
constinit UINT registeredInput[2] = {0, 0};
constinit PumpSleepFn pumpSleep = nullptr;
constinit int busyCount = 0;
constinit HCURSOR normalCursor = nullptr;
// While above 0 the wait cursor stays away; nothing raises it in this program.
constinit int waitCursorBlocked = 0;

constexpr DWORD kFirstIdleSleep = 25;
constexpr DWORD kIdleSleepStep = 2;
constexpr DWORD kLongestIdleSleep = 100;

void Dispatch(MSG& message) {
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

template <class PumpOne> int PumpPass(PumpOne pumpOne) {
  int count = 0;
  while (!pumpQuit && count < kMaxMessagesPerPass && pumpOne(nullptr)) ++count;
  return count;
}

void ShowCursorShape() {
  HCURSOR shown = busyCount > 0 && waitCursorBlocked <= 0 ? LoadSystemCursor(32514) : normalCursor;
  if (shown != nullptr) SetCursor(shown);
}

}  // namespace

bool PumpOneMessage(HWND window) {
  MSG message;
  if (!PeekMessageW(&message, window, 0, 0, PM_REMOVE)) return false;
  Dispatch(message);
  return true;
}

bool PumpOneNonInputMessage(HWND window) {
  MSG message;
  // Dropped input isn't counted by PumpPass, so one pass may remove more than kMaxMessagesPerPass
  // messages from the queue.
  do {
    if (!PeekMessageW(&message, window, 0, 0, PM_REMOVE)) return false;
  } while (IsInputMessage(message.message));
  Dispatch(message);
  return true;
}

bool IsInputMessage(UINT message) {
  if ((message >= 0xA0 && message <= 0xAD) || (message >= 0x100 && message <= 0x109) ||
      (message >= 0x200 && message <= 0x20E)) {
    return true;
  }
  // An unset slot holds 0, which is also WM_NULL; without the first test that message would be
  // taken as input.
  return message != 0 && (message == registeredInput[0] || message == registeredInput[1]);
}

void SetRegisteredInputMessages(UINT first, UINT second) {
  registeredInput[0] = first;
  registeredInput[1] = second;
}

int PumpMessages() { return PumpPass(PumpOneMessage); }

int PumpMessagesDiscardingInput() { return PumpPass(PumpOneNonInputMessage); }

int PumpMessagesFor(DWORD milliseconds) {
  int total = PumpMessagesDiscardingInput();
  if (milliseconds == 0) return total;
  DWORD start = GetTickCount();
  DWORD idleSleep = kFirstIdleSleep;
  for (int pass = total; !pumpQuit; pass = PumpMessagesDiscardingInput(), total += pass) {
    if (pass > 0) {
      idleSleep = kFirstIdleSleep;
    } else {
      // The sleep isn't cut to the time left: with 60 ms and an idle queue the sleeps are 25, 27
      // and 29, so the call lasts about 81 ms.
      if (TicksSince(start) >= milliseconds) break;
      if (pumpSleep != nullptr) pumpSleep(idleSleep);
      else Sleep(idleSleep);
      idleSleep = idleSleep + kIdleSleepStep < kLongestIdleSleep ? idleSleep + kIdleSleepStep : kLongestIdleSleep;
    }
    if (TicksSince(start) >= milliseconds) break;
  }
  return total;
}

bool PumpPendingMessages() {
  bool ended = false;
  MSG message;
  for (int i = 0; !pumpQuit && i < kMaxMessagesPerPass && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    // The pass goes on after a quit or destroy message, so what is queued behind it is still
    // dispatched.
    if (message.message == WM_QUIT || message.message == WM_DESTROY) ended = true;
    Dispatch(message);
  }
  return ended || pumpQuit;
}

void SetPumpQuit(bool quit) { pumpQuit = quit; }

void SetPumpSleep(PumpSleepFn sleep) { pumpSleep = sleep; }

void BeginBusyCursor() {
  ++busyCount;
  ShowCursorShape();
}

void EndBusyCursor() {
  // An unmatched call is ignored; a negative count would swallow the next BeginBusyCursor.
  if (busyCount <= 0) return;
  if (--busyCount == 0 && normalCursor != nullptr) SetCursor(normalCursor);
}

int BusyCount() { return busyCount; }

void SetCursorShape(HCURSOR cursor) {
  if (cursor != nullptr) normalCursor = cursor;
  ShowCursorShape();
}

HCURSOR NormalCursor() { return normalCursor; }

HCURSOR LoadSystemCursor(int id) { return LoadCursorW(nullptr, MAKEINTRESOURCEW(id)); }
