// Where the product goes and what the run prepares there before the data phase: the install
// folder, the start-menu folder, the log's first lines, the uninstall-data and shared folders.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// How a step of these phases ends. kGoOn continues the run; the others end it: kRefuse
// after its text (an error box when not automatic, or with H 0x8), kLacks through the fatal
// path naming what this build lacks, kAbort as the user's cancellation (AbortSetup), kQuit
// with exit code 1 and nothing shown.
struct StepEnd {
  enum Kind { kGoOn, kRefuse, kLacks, kAbort, kQuit };
  Kind kind = kGoOn;
  String text;
  const wchar_t* lacking = nullptr;

  static StepEnd GoOn() { return StepEnd(); }
  static StepEnd Refuse(const String& text);
  static StepEnd Lacks(const wchar_t* what);
  static StepEnd Of(Kind kind);
};

// The decisions of the phases, each over the run state; the steps below carry out their ends.
// The destination: a folder named by a registry value, the folder of an existing installation
// (must-uninstall, downgrade limit, install type, the questions), or the chosen folder with
// its checks; then the install folder's final form and its drive's removable flag.
StepEnd DecideDestination();
// The start-menu folder: an existing installation's, else the settings' with its tags.
StepEnd DecideStartMenuFolder();
// The grant of the start-menu folder, the progress dialog, the temporary log, the admin line.
StepEnd PrepareInstallStart();
// Status 113 and progress 1, the uninstall-data and shared folders, the required space, and
// no uninstall support for a portable installation when the settings say so.
StepEnd PrepareDataFolders();

// The run's phase steps (18, 19, 20 and 22): true to go on; every other end ends the run.
bool ChooseDestination();
bool ChooseStartMenuFolder();
bool StartInstallation();
bool CreateDataFolders();

// With H 0x40000 and a path: gives Everyone full access to the folder and its content and
// logs the grant with its result; only a folder this run made (run_folders.h) gets it, any
// other gets a log line saying so instead.
void GrantDirectoryRights(const String& path);

// The grant itself (GrantEveryoneFullAccessToOwnFolder); tests replace it, because Wine
// keeps no file DACLs. Null restores it.
using FolderGrant = DWORD (*)(const wchar_t* path);
void SetFolderGrant(FolderGrant grant);

// The questions about an existing installation, asked only outside automatic mode: true for
// Yes (or OK). Tests replace them; null restores the message boxes.
enum class QuestionButtons { kYesNo, kOkCancel };
using DestinationQuestion = bool (*)(const String& text, int captionId, QuestionButtons buttons);
void SetDestinationQuestion(DestinationQuestion question);

// Whether the process holds administrator rights; tests replace it. Null restores the
// token's own answer.
using ElevationQuery = bool (*)();
void SetElevationQuery(ElevationQuery query);
