// File specifications: multi-line texts naming sets of files, parsed into the files they mean with exact messages.
#pragma once
#include <cstdint>

#include "core/collection.h"
#include "core/ptr_vector.h"
#include "core/string_buffer.h"
#include "system/file_find.h"

// ParseFileSpecs options; 0x1, 0x2, 0x4, 0x4000, 0x80000 and 0x200000 go on to FindFiles.
constexpr uint32_t kSpecFolders = 0x1;       // a line ending in '\' without ';' names that folder
constexpr uint32_t kSpecRecursive = 0x2;
constexpr uint32_t kSpecBareNames = 0x4;
constexpr uint32_t kSpecNoExtensions = 0x8;
constexpr uint32_t kSpecAppend = 0x10;
constexpr uint32_t kSpecSortReversed = 0x20;
constexpr uint32_t kSpecSortByTime = 0x40;
constexpr uint32_t kSpecSortByName = 0x80;
constexpr uint32_t kSpecNoLineNumbers = 0x100;
constexpr uint32_t kSpecNoDuplicateCheck = 0x200;
constexpr uint32_t kSpecBlankIsError = 0x400;
constexpr uint32_t kSpecClearErrors = 0x800;
constexpr uint32_t kSpecClearLineIndexes = 0x2000;
constexpr uint32_t kSpecNoMatchSilent = 0x8000;
constexpr uint32_t kSpecComments = 0x40000;
constexpr uint32_t kSpecNoCurrentDirectory = 0x100000;
constexpr uint32_t kSpecListMissing = 0x400000;

// Results.
constexpr int kSpecDone = 0;
constexpr int kSpecAborted = 2;
constexpr int kSpecNothingSpecified = 3;

// Lists the files the specification names. Messages (UTF-16) are appended to errors when
// given; each listed file's 0-based line goes to lineIndexes and its line's folder to
// folders, in the order of the list (a sort moves all three together). kSpecDone also when
// some lines had errors: the messages tell.
int ParseFileSpecs(const String& specification, Collection<FileInfoW>& list, const wchar_t* defaultFolder,
                   String* errors, Collection<int32_t>* lineIndexes, int64_t* total, uint32_t options,
                   Collection<String>* folders, FileFilterW filter, void* data, const wchar_t* folderPattern);
// The same, giving the listed names.
int ParseFileSpecsToNames(const String& specification, Collection<String>& names, const wchar_t* defaultFolder,
                          String* errors, Collection<int32_t>* lineIndexes, int64_t* total, uint32_t options,
                          Collection<String>* folders, FileFilterW filter, void* data, const wchar_t* folderPattern);

// By last write (FileStamp::Compare).
void SortFileInfosByTime(PtrVector<FileInfoW>& list, bool ascending);
// Without case, invariant locale.
void SortFileInfosByName(PtrVector<FileInfoW>& list, bool descending);
