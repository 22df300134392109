// The installer's texts: message look-up in the chosen language, the product tags, the one
// formatter of payload texts, and the title steps of the run.
#pragma once
#include <initializer_list>

#include "core/string_buffer.h"

// The language of every text: an index into the text table's languages. kDefaultLanguage
// until the language page chooses one: the table's default language.
constexpr int kDefaultLanguage = -1;
extern int CurrentLanguage;

// The text of the message id in the current language, with the product tags replaced
// (UTF-16); empty when the id or the language lies outside the table. No other language
// stands in for a missing one.
String GetMessageText(int id);
// GetMessageText in the ANSI code page, "?" for what it cannot hold (never a look-alike).
String GetMessageTextA(int id);

// Replaces, without case and in this order, every "<product>" by the product name, every
// "<description>" by the description and every "<os>" by the Windows folder (UTF-16).
void SubstituteProductTags(String& text);

// One value that a message takes, with the conversion that stands for it in the message:
// 's' a text (UTF-16), 'd' a number, 'c' one character.
class MessageArgument {
public:
  MessageArgument(const String& text) : conversion_(L's'), text_(text) {}
  MessageArgument(const wchar_t* text) : conversion_(L's'), text_(text) {}
  MessageArgument(int number);
  MessageArgument(wchar_t) = delete;  // a letter is MessageArgument::Letter
  static MessageArgument Letter(wchar_t letter);

  wchar_t Conversion() const { return conversion_; }
  const String& Text() const { return text_; }

private:
  MessageArgument(wchar_t conversion, const String& text) : conversion_(conversion), text_(text) {}
  wchar_t conversion_;
  String text_;
};

// Messages are payload text, translated by others, so they are never given to printf.
// Walking the message: "%%" becomes "%"; "%s", "%d" or "%c" takes the next argument when it
// is of that conversion, and otherwise stays as it is; every other '%' is plain text. A
// conversion without an argument left stays as it is.
String FormatMessageText(const String& message, const MessageArgument* arguments, int count);
String FormatMessageText(const String& message, std::initializer_list<MessageArgument> arguments);
// FormatMessageText over GetMessageText(id).
String GetFormattedMessage(int id, std::initializer_list<MessageArgument> arguments);

// The title steps: the installer's window title gets its product tags (with the start of
// the run), and message 114, when it has a text, replaces it once the language is chosen;
// the background window, when there is one, is redrawn with it.
void ReplaceTitleTags();
bool TakeTitleFromLanguage();
