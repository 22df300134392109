// A prepared batch file started hidden through the command interpreter, not waited for.
#include "installer/hidden_batch.h"

#include "system/batch_text.h"
#include "system/paths.h"
#include "system/process.h"
#include "ui/shell_runas.h"

namespace {

// Without 8.3 names the short path is the long one; a blank in it would split the
// interpreter's argument (Wine's cmd then reports 9009), so it goes in double quotes.
String BatchArgument(const String& pathW) {
  String shortPath = GetShortPathW(pathW.TextW());
  if (!shortPath.ContainsCharW(L' ')) return shortPath;
  return String::FromManyW(L"\"", shortPath.TextW(), L"\"", nullptr);
}

}  // namespace

String HiddenBatchCommand(const String& interpreterW, const String& pathW) {
  return String::FromManyW(L"\"", interpreterW.TextW(), L"\" /c ", BatchArgument(pathW).TextW(), nullptr);
}

bool RunBatchHidden(const String& pathW) {
  String command = HiddenBatchCommand(GetCommandInterpreterPath(), pathW);
  if (RunProcess(command.TextW(), kRunHidden | kRunNewConsole, nullptr, nullptr) != kRunFailed) return true;
  return ShellExecuteRunasRetry(pathW.TextW(), nullptr, nullptr, L"open", SW_HIDE);
}
