// The checks an installation folder must pass before anything is written into it.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// Message ids of the folder checks.
namespace FolderMessage {
constexpr int kInvalid = 14;          // invalid, relative, or a desktop, start-menu or profile folder
constexpr int kNoDrive = 16;          // its drive letter names no drive
constexpr int kDriveRoot = 17;
constexpr int kProgramFiles = 18;     // a Program Files folder itself
constexpr int kNotEnoughSpace = 19;   // a question: required, letter, free
constexpr int kQuestionCaption = 20;
constexpr int kFolderExists = 22;     // the confirmation questions
constexpr int kFolderWillBeCreated = 23;
constexpr int kConfirmCaption = 24;
constexpr int kCannotCreate = 25;
constexpr int kNotAscii = 30;
constexpr int kNetworkFolder = 66;
constexpr int kNoTempFile = 73;
constexpr int kDriveRefused = 96;     // read-only, or a refused removable, CD or RAM drive
}  // namespace FolderMessage

// Why a folder was refused: the message id of the failing check (0 when it passed), the
// text to show, and whether that text is an error box (else a plain message).
struct FolderRefusal {
  int messageId = 0;
  String text;
  bool errorBox = false;
};

// A question of the checks, asked with its text and caption message id: true for Yes.
using FolderQuestion = bool (*)(const String& text, int captionId, void* context);

// The folder's full form (GetFullPathNameW), without a trailing '\' unless it is a drive
// root; the folder as it is when that fails. The checks below compare this form.
String CanonicalFolderW(const String& folder);

// The folder page's checks of a trimmed, unquoted folder without a trailing '\', in order;
// the first failing one fills out and gives its message id, 0 when all pass. The space
// question (19) and, with L 0x80000000, the confirmation (22 or 23) are asked through ask;
// No refuses with that id. A folder that is or lies below a reparse point is refused with
// 73 before it is made. A folder that passes exists afterwards and takes a new file.
int CheckInstallFolder(const String& folder, int64_t requiredSpace, FolderQuestion ask, void* context,
                       FolderRefusal& out);

// Message 25's text for a folder that could not be made: the message, the folder and the
// Windows text of the error.
String CannotCreateFolderText(const String& folder, uint32_t error);

// What even a run without the folder page refuses, because the uninstaller may remove the
// install folder with its content: a drive root (17), a Program Files folder itself (18),
// a desktop, start-menu or profile folder itself (14); first of all a form the folder page
// refuses (14), and last a folder that is or lies below a reparse point (73). The form is
// checked as given, everything else on CanonicalFolderW.
int CheckAutomaticFolder(const String& folder, FolderRefusal& out);

// The drive facts the checks ask for, replaceable because a test prefix has only fixed
// drives of its own. Null members, or a null table, restore the system's answers.
struct DriveQueries {
  bool (*exists)(wchar_t letter);
  // The drive-type flags of directories.h for "X:".
  uint32_t (*typeFlags)(const char* drive);
  // True also when the volume cannot be asked.
  bool (*readOnly)(const char* drive);
  // -1 when unknown.
  int64_t (*freeSpace)(const char* drive);
};
void SetDriveQueries(const DriveQueries* queries);
