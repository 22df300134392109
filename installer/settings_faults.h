// The settings' faults that a step would meet only mid-run, found right after the settings are read.
#pragma once

// 0, or the fatal installer error of the first fault: a firewall line without four
// fields (90), a custom Uninstall value of a type other than 1, 2 or 4 (200), a
// ProductRegistry name that is not key names joined by single '\' (70).
int FindMidRunSettingsFault();
