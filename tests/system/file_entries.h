// Small helpers of the file tests: stamps from their six fields, and the names of found entries.
#pragma once
#include "core/ptr_vector.h"
#include "system/file_find.h"

#include <algorithm>
#include <string>
#include <vector>

inline FileStamp MakeStamp(int year, int month, int day, int hour, int minute, int second) {
  FileStamp s;
  s.year = year;
  s.month = month;
  s.day = day;
  s.hour = hour;
  s.minute = minute;
  s.second = second;
  return s;
}

// The entries' names, sorted, for comparing lists whatever the order of the search.
inline std::vector<std::wstring> SortedNames(PtrVector<FileInfoW>& list) {
  std::vector<std::wstring> out;
  for (int i = 0; i < list.count; ++i) out.emplace_back(list.At(i).name.TextW(), list.At(i).name.LengthW());
  std::sort(out.begin(), out.end());
  return out;
}
