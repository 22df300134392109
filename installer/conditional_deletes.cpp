// The settings' conditional file deletions of the install and the uninstall phase.
#include "installer/conditional_deletes.h"

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/variables.h"
#include "system/error_text.h"
#include "system/file_ops.h"
#include "system/file_spec.h"
#include "system/paths.h"

namespace {

// Expands the patterns of one phase's rules into file paths, tests the files' directory entries
// against the rule's condition, and deletes the matches now or registers them for the next reboot.
// ProcessConditionalDeletes drives this and counts failures per rule, which decides at uninstall
// whether the rule stays in Settings.fileDeletions. A registration sets a bit in the shared
// ProductFlags. The install phase also writes to Install.log and FailureText, while the uninstall
// phase reports nothing here.
constexpr uint32_t kFlagsLRebootNeeded = 0x4000;
constexpr uint32_t kFlagsHRebootAfterUninstall = 0x2000;
constexpr DWORD kAttributesInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsDateCondition(int condition) { return condition >= 1 && condition <= 3; }

int Compare64(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// -2 when the date does not parse, else the order of the file's last write and the date.
int CompareWriteTime(const FileDeletion& rule, const FileInfoW& file) {
  // The rule keeps its date as text, so it is parsed again for every file compared.
  DateTime wanted(rule.value.TextA());
  if (wanted.IsDateInvalid()) return -2;
  DateTime written;
  file.lastWrite.ToDateTime(written);
  return CompareDateTimes(written, wanted, !wanted.time.IsInvalid());
}

// The files the rule's pattern names: %Variables% expanded, relative paths in InstallDir.
void ListRuleFiles(const FileDeletion& rule, PtrVector<String>& paths) {
  String pattern;
  NarrowPathToWide(rule.pattern, pattern, 0);
  ExpandVariables(pattern);
  ParseFileSpecsToNames(pattern, paths, InstallDirW.TextW(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                        nullptr);
}

void MarkRebootNeeded(bool installing) {
  if (installing) {
    ProductFlags |= kFlagsLRebootNeeded;
  } else {
    // The flag belongs to the high half of ProductFlags, so it is widened to 64 bits before the
    // shift; shifting a 32-bit value by 32 would be undefined.
    ProductFlags |= uint64_t{kFlagsHRebootAfterUninstall} << 32;
  }
}

// True when the file is gone now or will be at the next reboot.
bool DeleteMatchedFile(const FileDeletion& rule, const String& path, bool installing) {
  DWORD attributes = GetFileAttributesW(path.TextW());
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass the mask test, so it is ruled out
  // first. Attributes 0x21 (read-only, archive) become 0x20. They stay cleared even when the
  // deletion then fails.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kAttributesInTheWay) != 0)
    SetFileAttributesW(path.TextW(), attributes & ~kAttributesInTheWay);
  const bool onlyAtReboot = (rule.flags & kDeleteOnlyAtReboot) != 0;
  if (!onlyAtReboot) {
    if (DeleteFileWithOptions(path.TextW(), 0)) {
      if (installing) InstallLog::PrintfW(L"Deleted file: %s\r\n", path.TextW());
      return true;
    }
  }
  // Read before any logging, which could overwrite the thread's last error. For a rule that
  // deletes only at reboot nothing was tried, and the value goes unused.
  const DWORD failure = GetLastError();
  if (!onlyAtReboot && (rule.flags & kDeleteAtRebootWhenFailing) == 0) {
    if (installing) {
      InstallLog::PrintfW(L"Failed to delete file \"%s\": %s\r\n", path.TextW(), ErrorTextW(failure).TextW());
    }
    return false;
  }
  if (installing) {
    String reason = onlyAtReboot ? String(L".") : String::FromManyW(L": ", ErrorTextW(failure).TextW(), nullptr);
    InstallLog::PrintfW(L"File \"%s\" will be deleted after rebooting%s\r\n", path.TextW(), reason.TextW());
  }
  if (DeleteFileWithOptions(path.TextW(), kDeleteAtReboot)) {
    MarkRebootNeeded(installing);
    return true;
  }
  if (installing) {
    String line;
    line.FormatW(L"Failed to register \"%s\" for deletion: %s\r\n", path.TextW(), LastErrorTextWithEnglish().TextW());
    FailureText.Append(line);
  }
  return false;
}

}  // namespace

bool HasInvalidDeletionDate(const FileDeletion& rule) {
  return IsDateCondition(rule.condition) && DateTime(rule.value.TextA()).IsDateInvalid();
}

bool MeetsDeletionCondition(const FileDeletion& rule, const FileInfoW& file) {
  switch (rule.condition) {
    case 1: return CompareWriteTime(rule, file) == 0;
    case 2: return CompareWriteTime(rule, file) >= 0;
    case 3: {
      int order = CompareWriteTime(rule, file);
      // An unparsable date gives -2, which would pass as "not newer"; cases 1 and 2 reject it by
      // their comparison alone.
      return order != -2 && order <= 0;
    }
    case 4: return Compare64(file.size, rule.value.ToInt64A()) == 0;
    case 5: return Compare64(file.size, rule.value.ToInt64A()) >= 0;
    case 6: return Compare64(file.size, rule.value.ToInt64A()) <= 0;
    default: return true;
  }
}

void ProcessConditionalDeletes(bool installing) {
  const uint8_t phase = installing ? kDeletionAtInstall : kDeletionAtUninstall;
  bool anyMet = false;
  PtrVector<FileDeletion>& rules = Settings.fileDeletions;
  // The index advances only when the rule stays: RemoveAt moves the next rule into position i, and
  // the reference to the removed rule must not be used afterwards.
  for (int i = 0; i < rules.count;) {
    const FileDeletion& rule = rules.At(i);
    int failures = 0;
    if ((rule.flags & phase) != 0) {
      PtrVector<String> paths;
      ListRuleFiles(rule, paths);
      for (int j = 0; j < paths.count; ++j) {
        FileInfoW file;
        // A path that cannot be read, a folder or an unmet condition is no failure, so at
        // uninstall a rule that matched nothing also leaves the list.
        if (!file.ReadW(paths.At(j).TextW(), kTimeLocal) || file.IsFolder() || !MeetsDeletionCondition(rule, file))
          continue;
        anyMet = true;
        if (!DeleteMatchedFile(rule, paths.At(j), installing)) ++failures;
      }
    }
    if (!installing && (rule.flags & phase) != 0 && failures == 0) {
      rules.RemoveAt(i);
    } else {
      ++i;
    }
  }
  if (installing && anyMet) InstallLog::WriteCStringW(L"\r\n");
}
