// File associations: the settings' types written at install and taken back at uninstall.
#include "installer/file_associations.h"

#include "core/code_pages.h"
#include "core/ptr_vector.h"
#include "installer/install_log.h"
#include "installer/message_texts.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "installer/variables.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/registry_key.h"
#include "system/shortcuts.h"

namespace {

constexpr uint32_t kSkipAssociationsOnRemovable = 0x20000;
constexpr uint32_t kModeDefaultVerb = 1;
// In this mode the extension's default value is not touched; the ProgID is only listed under
// OpenWithProgids, and for every verb rather than just "open".
constexpr uint32_t kModeOpenWithOnly = 2;
constexpr wchar_t kOpenWith[] = L"OpenWithProgids";
constexpr wchar_t kDefaultIcon[] = L"DefaultIcon";
constexpr wchar_t kShell[] = L"shell";
constexpr wchar_t kCommand[] = L"command";

String Wide(const String& ansi) { return AnsiToUtf16(ansi); }

// For AssociationLines, whose lines are 8-bit text; the registry and log texts stay UTF-16.
String Ansi(const String& wide) {
  String out;
  Utf16StringToMultiByte(wide, out, kAnsiCodePage, nullptr, 0);
  return out;
}

String NarrowPath(const String& wide) {
  String out;
  ToNarrowPath(wide, out, kAnsiCodePage);
  return out;
}

// The earlier default value is kept under the backup name unless it is blank or the same
// text; a second run over its own association thereby keeps the first backup.
bool WriteDefaultWithBackup(RegistryKey& key, const String& text, const String& backupName) {
  String current;
  // The comparison ignores case, so "foo.doc" over "Foo.Doc" makes no backup. With "Other.Doc" in
  // place and "Foo.Doc" to write, "Other.Doc" moves to the backup name first, because the write
  // below replaces it.
  if (key.TryReadStringW(L"", current, kRegWide) && !current.IsBlankW() && current.CompareNoCaseW(text) != 0)
    key.WriteStringObjectW(backupName.TextW(), current, kRegWide);
  return key.WriteStringObjectW(L"", text, kRegWide);
}

// An empty filter lets the record through in every language. Otherwise the filter must equal the
// current language's name, with kDefaultLanguage first resolved to the table's own default; an
// index outside the table fails the test, so the record is skipped.
bool IsChosenLanguage(const String& filter) {
  if (filter.LengthW() == 0) return true;
  TextTable& table = Settings.texts;
  int language = CurrentLanguage == kDefaultLanguage ? table.DefaultLanguage() : CurrentLanguage;
  if (language < 0 || language >= table.LanguageNames().count) return false;
  return table.LanguageNames().At(language).EqualsNoCaseW(filter);
}

// One record's texts, UTF-16, as the verbs of the record share them.
struct AssociationTexts {
  uint32_t mode = 0;
  String extension, progId, description, label, command, icon;
};

// Converts a record once for all its verbs. Variables are expanded in the command and the icon,
// but only the icon is made absolute against the install folder.
AssociationTexts TextsOf(const FileAssociation& record) {
  AssociationTexts texts;
  texts.mode = record.mode;
  texts.extension = Wide(record.extension);
  // "foo" becomes ".foo". An empty extension would become a bare ".", which is why AssociateRecord
  // turns such records away before this call.
  if (!texts.extension.StartsWithCharW(L'.')) texts.extension = String(L".", texts.extension);
  texts.progId = Wide(record.progId);
  texts.description = Wide(record.description);
  texts.label = Wide(record.verbLabel);
  NarrowPathToWide(record.command, texts.command, kAnsiCodePage);
  ExpandVariables(texts.command);
  if (record.icon.Length() > 0) {
    NarrowPathToWide(record.icon, texts.icon, kAnsiCodePage);
    ExpandVariables(texts.icon);
    MakeAbsolutePathW(texts.icon, InstallDirW.TextW(), 0);
  }
  return texts;
}

// What one verb's pass did.
struct VerbOutcome {
  // Begins as the record's ProgID; AssociateExtension may replace it with the type the extension
  // already has, or strip its "!".
  String progId;
  // Stays false when the extension's default value was left alone; AssociateVerb then writes no
  // "Associated" line.
  bool extensionWritten = false;
  bool commandWritten = false;
};

// The extension's part; false when the verb is given up (nothing recorded).
bool AssociateExtension(const AssociationTexts& texts, const String& verb, const String& backupName,
                        VerbOutcome& outcome, bool& linkOnly) {
  RegistryKey key;
  // Without a ProgID of its own the record can only join an existing type, so a missing extension
  // key is not created just to find it empty.
  int options = outcome.progId.LengthW() == 0 ? kRegOpenOnly : 0;
  if (key.Open(HKEY_CLASSES_ROOT, texts.extension.TextW(), options, kRegAccessReadWrite) == kRegOpenFailed) {
    // A record that brings its own ProgID can still have its type's keys written, so only a
    // link-only record is given up here.
    if (!linkOnly) return true;
    InstallLog::PrintfW(L"Association failed/key inaccessible:  \"%s\".\r\n\r\n", texts.extension.TextW());
    return false;
  }
  if (texts.mode != kModeOpenWithOnly) {
    String existing;
    // For a link-only record the type already registered wins. With "!Foo.Doc" and ".foo" pointing
    // to "Other.Doc", the verb goes under "Other.Doc" and the default stays; if ".foo" has no
    // default, the next branch strips the "!" and "Foo.Doc" is written as the default.
    if (linkOnly && key.TryReadStringW(L"", existing, kRegWide) && existing.LengthW() > 0) {
      outcome.progId = existing;
    } else if (linkOnly && outcome.progId.StartsWithCharW(L'!')) {
      outcome.progId.RemoveLeadingCharW(L'!');
      // Clearing the caller's flag also lets AssociateType write the description, as the type is
      // now the product's own.
      linkOnly = false;
    } else if (linkOnly) {
      InstallLog::PrintfW(L"Association failed/no label:  \"%s\".\r\n\r\n", texts.extension.TextW());
      return false;
    }
    if (!linkOnly) outcome.extensionWritten = WriteDefaultWithBackup(key, outcome.progId, backupName);
  }
  if (outcome.progId.LengthW() > 0 && (texts.mode == kModeOpenWithOnly || verb.EqualsNoCaseW(L"open"))) {
    if (key.OpenSubkeyW(kOpenWith, 0, kRegAccessReadWrite) != kRegOpenFailed) {
      // The value's name carries the ProgID, so it is written with type REG_NONE and no data.
      key.WriteRawW(outcome.progId.TextW(), REG_NONE, nullptr, 0, 0);
      key.Close();
    }
    InstallLog::WriteManyW(texts.extension.TextW(), L" Open With ", texts.command.TextW(), L"\r\n", nullptr);
  }
  return true;
}

// The type's part: its description, icon and the verb's command.
void AssociateType(const AssociationTexts& texts, const String& verb, const String& backupName, bool linkOnly,
                   VerbOutcome& outcome) {
  RegistryKey key;
  // From here the key walks down type, shell, verb and command. A step that cannot be opened
  // returns with commandWritten still false, which AssociateVerb reports as a failure; values
  // written before that point stay.
  if (key.Open(HKEY_CLASSES_ROOT, outcome.progId.TextW(), 0, kRegAccessReadWrite) == kRegOpenFailed) return;
  // A type that was merely joined keeps its own description.
  if (!linkOnly && texts.description.LengthW() > 0) WriteDefaultWithBackup(key, texts.description, backupName);
  if (texts.icon.LengthW() > 0 && key.OpenSubkeyW(kDefaultIcon, 0, kRegAccessReadWrite) != kRegOpenFailed) {
    WriteDefaultWithBackup(key, texts.icon, backupName);
    // Steps back from DefaultIcon to the type's key, as shell is opened relative to it next.
    key.Close();
  }
  if (key.OpenSubkeyW(kShell, 0, kRegAccessReadWrite) == kRegOpenFailed) return;
  if (texts.mode == kModeDefaultVerb) WriteDefaultWithBackup(key, verb, backupName);
  if (key.OpenSubkeyW(verb.TextW(), 0, kRegAccessReadWrite) == kRegOpenFailed) return;
  // Written without a backup; UndoVerb deletes the label instead of restoring one.
  if (texts.label.LengthW() > 0) key.WriteStringObjectW(L"", texts.label, kRegWide);
  if (key.OpenSubkeyW(kCommand, 0, kRegAccessReadWrite) == kRegOpenFailed) return;
  outcome.commandWritten = WriteDefaultWithBackup(key, texts.command, backupName);
}

void AssociateVerb(const AssociationTexts& texts, const String& verb, const String& backupName) {
  VerbOutcome outcome;
  outcome.progId = texts.progId;
  // Link-only means that the record does not claim the extension: it adds its verb to whatever
  // type the extension already names, if there is one.
  bool linkOnly = outcome.progId.LengthW() == 0 || outcome.progId.StartsWithCharW(L'!');
  // The extension's default value is left alone in this mode, so a "!" can only mark the name.
  if (texts.mode == kModeOpenWithOnly && outcome.progId.RemoveLeadingCharW(L'!')) linkOnly = false;
  if (!AssociateExtension(texts, verb, backupName, outcome, linkOnly)) return;
  if (outcome.progId.LengthW() > 0) AssociateType(texts, verb, backupName, linkOnly, outcome);
  // One line per verb, four fields parted by "~!~", such as ".foo~!~Foo.Doc~!~open~!~" and the
  // icon's path. It is added even when the command could not be written, since other keys may have
  // been.
  AssociationLines.AppendFormatA("%s~!~%s~!~%s~!~%s\r\n", Ansi(texts.extension).TextA(), Ansi(outcome.progId).TextA(),
                                 Ansi(verb).TextA(), NarrowPath(texts.icon).TextA());
  if (!outcome.commandWritten) {
    FailureText.AppendFormatW(L"Failed to associate file type:  \"%s\".\r\n", texts.extension.TextW());
  } else if (outcome.extensionWritten) {
    InstallLog::PrintfW(L"Associated %s with %s (verb=%s)\r\n", texts.extension.TextW(), texts.command.TextW(),
                        verb.TextW());
  }
}

void AssociateRecord(const FileAssociation& record, const String& backupName) {
  if (record.extension.Length() == 0 || !IsChosenLanguage(record.languageFilter)) return;
  AssociationTexts texts = TextsOf(record);
  PtrVector<String> verbs;
  Wide(record.verbs).SplitW(verbs, L",", String::kSplitTrim);
  // Each verb starts again from the record's ProgID. With "!Foo.Doc" and verbs "open,print" on an
  // unclaimed extension, "open" sets the default to "Foo.Doc"; "print" then finds that default and
  // joins it as link-only.
  for (int i = 0; i < verbs.count; ++i) AssociateVerb(texts, verbs.At(i), backupName);
}

// Restores the current key's default value from the backup and drops the backup; true
// when it did.
bool RestoreDefault(RegistryKey& key, const String& backupName) {
  String saved;
  if (!key.TryReadStringW(backupName.TextW(), saved, kRegWide) || saved.LengthW() == 0) return false;
  // The backup is deleted only after the default is back, so a failed write does not lose the
  // earlier value.
  if (!key.WriteStringObjectW(L"", saved, kRegWide)) return false;
  key.DeleteValueW(backupName.TextW());
  return true;
}

// For values that have no meaning without the product: no backup means that the default goes.
// Callers read true as "an earlier owner's value is back" and then keep the key around it.
bool RestoreOrDeleteDefault(RegistryKey& key, const String& backupName) {
  if (RestoreDefault(key, backupName)) return true;
  key.DeleteValueW(L"");
  return false;
}

// A type whose key holds only its default value (the description) has nothing of its own left.
bool HoldsOnlyDefault(const RegistryKey& key) {
  DWORD subkeys = 0, values = 0;
  if (RegQueryInfoKeyW(key.Handle(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    // When the key cannot be queried it counts as holding more, so UndoType leaves it in place.
    return false;
  }
  if (subkeys != 0) return false;
  return values == 0 || (values == 1 && key.ValueExistsW(L""));
}

// Expects the key to stand at the extension and leaves it there. The subkey is closed before the
// deletion, which names it from its parent and spares it while other entries remain.
void DropOpenWithEntry(RegistryKey& extension, const String& progId) {
  if (extension.OpenSubkeyW(kOpenWith, kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed) return;
  extension.DeleteValueW(progId.TextW());
  extension.Close();
  extension.DeleteSubkeyW(kOpenWith, kRegDeleteOnlyEmpty, 0);
}

void UndoIcon(RegistryKey& type, const String& backupName) {
  if (type.OpenSubkeyW(kDefaultIcon, kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed) {
    type.DeleteSubkeyW(kDefaultIcon, kRegDeleteOnlyEmpty, 0);
    return;
  }
  bool kept = RestoreOrDeleteDefault(type, backupName);
  type.Close();
  if (!kept) type.DeleteSubkeyW(kDefaultIcon, kRegDeleteOnlyEmpty, 0);
}

// The verb's command back or gone; its label goes with it unless the key holds more.
void UndoVerb(RegistryKey& shell, const String& verb, const String& backupName) {
  if (shell.OpenSubkeyW(verb.TextW(), kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed) return;
  // Stays false when the command key is missing too, so a verb without a command loses its label
  // and, if then empty, its key.
  bool kept = false;
  if (shell.OpenSubkeyW(kCommand, kRegOpenOnly, kRegAccessReadWrite) != kRegOpenFailed) {
    kept = RestoreOrDeleteDefault(shell, backupName);
    shell.Close();
    if (!kept) shell.DeleteSubkeyW(kCommand, kRegDeleteOnlyEmpty, 0);
  }
  if (!kept) shell.DeleteValueW(L"");
  shell.Close();
  if (!kept) shell.DeleteSubkeyW(verb.TextW(), kRegDeleteOnlyEmpty, 0);
}

// The type's keys; true when the type's key itself was deleted.
bool UndoType(const String& progId, const String& verb, bool withIcon, const String& backupName) {
  RegistryKey type;
  if (type.Open(HKEY_CLASSES_ROOT, progId.TextW(), kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed)
    return false;
  // Unlike the icon and the commands, a default without a backup is not deleted here;
  // HoldsOnlyDefault allows for the description left behind.
  RestoreDefault(type, backupName);
  if (withIcon) UndoIcon(type, backupName);
  if (type.OpenSubkeyW(kShell, kRegOpenOnly, kRegAccessReadWrite) != kRegOpenFailed) {
    RestoreOrDeleteDefault(type, backupName);
    UndoVerb(type, verb, backupName);
    type.Close();
    type.DeleteSubkeyW(kShell, kRegDeleteOnlyEmpty, 0);
  }
  if (!HoldsOnlyDefault(type)) return false;
  type.Close();
  // Deleted without kRegDeleteOnlyEmpty because the description may still be in the key;
  // HoldsOnlyDefault has just ruled out subkeys and other values.
  return RegistryKey::DeleteSubkeyAt(HKEY_CLASSES_ROOT, L"", progId.TextW(), 0, 0) == kRegDeleted;
}

// Takes the record's verbs text as a single verb and its extension with the dot in place, the form
// in which AssociateVerb records its lines.
void UndoAssociation(const FileAssociation& record, const String& backupName) {
  String extension = Wide(record.extension), progId = Wide(record.progId), verb = Wide(record.verbs);
  bool restored = false;
  {
    RegistryKey key;
    if (key.Open(HKEY_CLASSES_ROOT, extension.TextW(), kRegOpenOnly, kRegAccessReadWrite) != kRegOpenFailed) {
      restored = RestoreDefault(key, backupName);
      if (verb.EqualsNoCaseW(L"open")) DropOpenWithEntry(key, progId);
    }
  }
  // While the type still exists, for instance because another verb is left under shell, the
  // extension may go on naming it.
  if (!UndoType(progId, verb, record.icon.Length() > 0, backupName)) return;
  RegistryKey key;
  if (key.Open(HKEY_CLASSES_ROOT, extension.TextW(), kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed) return;
  // The type is gone, so an entry naming it leads nowhere, whichever verb listed it.
  DropOpenWithEntry(key, progId);
  if (restored) return;
  String current;
  // A default that names some other type was set by someone else and stays.
  if (key.TryReadStringW(L"", current, kRegWide) && current.EqualsNoCaseW(progId)) key.DeleteValueW(L"");
  // Asked while the key is still open; the deletion below goes by path from HKEY_CLASSES_ROOT.
  bool empty = key.IsEmpty();
  key.Close();
  if (empty) RegistryKey::DeleteSubkeyAt(HKEY_CLASSES_ROOT, L"", extension.TextW(), kRegDeleteOnlyEmpty, 0);
}

}  // namespace

// Install and uninstall each work the name out anew, so a change to the suffix or to the dropped
// characters would leave earlier backups unfound.
String AssociationBackupName() {
  String name(ProductName, L" Backup");
  String kept;
  for (int i = 0; i < name.LengthW(); ++i) {
    wchar_t unit = name.TextW()[i];
    if (unit != L'\\' && unit != L'\r' && unit != L'\n' && unit != L'\t') kept.AppendCharW(unit);
  }
  return kept;
}

void WriteFileAssociations() {
  PtrVector<FileAssociation>& records = Settings.associations;
  if (records.count == 0) return;
  if (RemovableInstallDrive && HasFlagF(kSkipAssociationsOnRemovable)) return;
  String backupName = AssociationBackupName();
  for (int i = 0; i < records.count; ++i) AssociateRecord(records.At(i), backupName);
  // The shell is told once, after all records. A fault in that call is caught and becomes a line
  // in FailureText, and the run goes on.
  if (!CallGuarded([] { NotifyAssociationsChanged(); }))
    FailureText.AppendW(L"Crashed while installing associations.\r\n");
}

void UndoFileAssociations() {
  PtrVector<FileAssociation>& records = Settings.associations;
  String backupName = AssociationBackupName();
  // Records sharing a type are undone in turn: with one for "open" and one for "print", the first
  // leaves shell\print standing, and only the second finds the type bare and deletes it.
  for (int i = 0; i < records.count; ++i) {
    const FileAssociation& record = records.At(i);
    // Both names are needed, as one leads to the extension's key and the other to the type's.
    if (record.extension.Length() > 0 && record.progId.Length() > 0) UndoAssociation(record, backupName);
  }
}
