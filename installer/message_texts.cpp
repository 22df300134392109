// The installer's texts: look-up by message id, the product tags, the payload-text formatter
// and the title steps.
#include "installer/message_texts.h"

#include "core/code_pages.h"
#include "core/text_search.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "system/environment.h"

int CurrentLanguage = kDefaultLanguage;

namespace {

constexpr int kTitleMessage = 114;

// The default marker is resolved anew at each look-up, so the table is asked for its own default
// language and not for index -1.
int ChosenLanguage() {
  return CurrentLanguage == kDefaultLanguage ? Settings.texts.DefaultLanguage() : CurrentLanguage;
}

bool IsConversion(wchar_t unit) { return unit == L's' || unit == L'd' || unit == L'c'; }

}  // namespace

String GetMessageText(int id) {
  String text;
  const String* cell = Settings.texts.At(id, ChosenLanguage());
  if (cell == nullptr) return text;
  // The tags are replaced in a copy: the table keeps them, and a later look-up fills in the names
  // as they are then.
  text = *cell;
  SubstituteProductTags(text);
  return text;
}

String GetMessageTextA(int id) {
  String text;
  Utf16StringToMultiByte(GetMessageText(id), text, kAnsiCodePage, "?", kNoBestFitChars);
  return text;
}

// Each step runs over the result of the one before, so an "<os>" inside the product name or
// description is replaced too, while a "<product>" brought in by the description stays.
void SubstituteProductTags(String& text) {
  text.ReplaceTextW(L"<product>", Settings.productName, kSearchNoCase);
  text.ReplaceTextW(L"<description>", Settings.description, kSearchNoCase);
  if (text.FindTextW(L"<os>", kMeasureLength, 0, kSearchNoCase) >= 0) {
    text.ReplaceTextW(L"<os>", GetWindowsDirectoryPathW(), kSearchNoCase);
  }
}

MessageArgument::MessageArgument(int number) : conversion_(L'd'), text_(String::FromFormatW(L"%d", number)) {}

MessageArgument MessageArgument::Letter(wchar_t letter) { return MessageArgument(L'c', String(&letter, 2)); }

String FormatMessageText(const String& message, const MessageArgument* arguments, int count) {
  String out;
  const MessageArgument* next = arguments;
  const MessageArgument* end = arguments + count;
  const int units = message.LengthW();
  for (int i = 0; i < units; ++i) {
    const wchar_t unit = message.CharAtW(i);
    // Zero after the last unit lets a '%' at the very end fall through as plain text.
    const wchar_t following = i + 1 < units ? message.CharAtW(i + 1) : 0;
    // Tested before the conversions, so "%%s" gives "%s" and takes no argument.
    if (unit == L'%' && following == L'%') {
      out.AppendCharW(L'%');
      ++i;
    } else if (unit == L'%' && IsConversion(following) && next != end &&
               next->Conversion() == following) {
      // Inserted text goes straight to the output and is not scanned again, so a '%' within an
      // argument takes nothing.
      out.Append(next->Text());
      ++next;
      ++i;
    } else {
      // A conversion of the wrong kind is copied without using up the argument, which waits for
      // the next match: "%d %s" with the text "a" and then the number 5 gives "%d a", and the 5 is
      // left over.
      out.AppendCharW(unit);
    }
  }
  return out;
}

String FormatMessageText(const String& message, std::initializer_list<MessageArgument> arguments) {
  return FormatMessageText(message, arguments.begin(), int(arguments.size()));
}

String GetFormattedMessage(int id, std::initializer_list<MessageArgument> arguments) {
  return FormatMessageText(GetMessageText(id), arguments);
}

void ReplaceTitleTags() { SubstituteProductTags(Settings.productTitle); }

bool TakeTitleFromLanguage() {
  String title = GetMessageText(kTitleMessage);
  // Without a text the title from the settings stays, and this still counts as success.
  if (title.LengthW() == 0) return true;
  Settings.productTitle.Take(title);
  if (BackgroundWindow != nullptr) InvalidateRect(BackgroundWindow, nullptr, TRUE);
  return true;
}
