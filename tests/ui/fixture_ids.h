// Control ids of the fixture window, shared by its program and the tests that drive it.
#pragma once

#define IDC_FIXTURE_STATIC 100
#define IDC_FIXTURE_EDIT 101
#define IDC_FIXTURE_MEMO 102
#define IDC_FIXTURE_PUSH 103
#define IDC_FIXTURE_CHECK 104
#define IDC_FIXTURE_RADIO 105
#define IDC_FIXTURE_GROUP 106
#define IDC_FIXTURE_LIST 107
#define IDC_FIXTURE_COMBO 108
#define IDC_FIXTURE_PROGRESS 109
#define IDC_FIXTURE_SCROLL 110
#define IDC_FIXTURE_PAINTED 111
#define IDC_FIXTURE_DISABLED 112

// The colour the painted panel is filled with (red 0x20, green 0x80, blue 0xC0).
#define FIXTURE_PAINT_RGB 0x2080C0
