// Ids of the viewer fixture, shared by its program and the tests that drive it.
#pragma once

#define IDC_VIEWER_STATUS 100
#define IDC_VIEWER_CONTROL 101
