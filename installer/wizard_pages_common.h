// What the wizard's page procedures share: the common start of a page and its texts.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// The message ids of a page's 1009, 1001, 1003 and title (-1: left as it is), and whether
// the Close command is greyed.
struct PageTexts {
  int text;
  int next;
  int cancel;
  int title;
  bool greyClose;
};

bool HasHighFlag(uint32_t bit);
void SetItemMessage(HWND page, int id, int messageId);
// The bar of 1001 (image 4) and 1003 (image 5), laid out.
void LayOutPageButtons(HWND page);
// Close greyed, icons, centring, texts, buttons and the page frame.
void StartPage(HWND page, int layout, const PageTexts& texts, const String& bannerText);
// Ends the modal page; TRUE, as a dialog procedure answers a handled message.
INT_PTR EndPage(HWND page, INT_PTR result);
