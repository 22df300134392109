// The payload phases of an installation run over the reader: the section, the settings,
// the file head and the data, with the run's texts for the results that are not codes.
#include "installer/payload_phases.h"

#include <cstring>

#include "core/fatal.h"
#include "core/streng.h"
#include "installer/chunk_decoder.h"
#include "installer/data_chunks.h"
#include "installer/fatal_errors.h"
#include "installer/file_installation.h"
#include "installer/payload_section.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/signature_check.h"
#include "installer/uninstaller_image.h"
#include "system/file_errors.h"
#include "system/file_stream.h"

namespace {

// The payload stays open for the whole run: later phases read the file and the mapped section.
struct RunPayload {
  OwnPayload own;
  PayloadHeader header;
  String uninstallerImage;
  int64_t uninstallerSize = 0;
};

RunPayload& Payload() {
  static RunPayload* payload = new RunPayload;
  return *payload;
}

// The run state follows the reader the moment the first fields are known, before anything
// else looks at them.
void TakeStartFields(const InstallerSettings& settings, void* context) {
  const SettingsRun& run = *static_cast<const SettingsRun*>(context);
  ProductFlags = settings.productFlags;
  ProductFlags2 = run.productFlags2;
  AutomaticMode = run.automatic;
}

[[noreturn]] void EndOnVersionMismatch(const String& payloadVersion) {
  String version;
  version.SetWidenedA(payloadVersion.TextA());
  const String* values[] = {&ProductName, &version, &ProductName};
  FatalErrorW(FillFatalText(kVersionMismatchFormat, values, 3).TextW());
}

[[noreturn]] void EndOnOpenFailure(const OwnPayload& own) {
  String code = String::FromFormatW(L"%d", own.openError);
  String text = GetFileErrorTextW(own.openError);
  const String* values[] = {&own.path, &code, &text};
  FatalErrorW(FillFatalText(kCannotOpenSelfFormat, values, 3).TextW());
}

}  // namespace

String FillFatalText(const char* format, const String* const* values, int count) {
  String text, piece;
  const char* rest = format;
  for (int i = 0; i < count; ++i) {
    const char* mark = strstr(rest, "%");
    while (mark != nullptr && mark[1] != 's' && mark[1] != 'd') mark = strstr(mark + 1, "%");
    if (mark == nullptr) break;
    piece.SetWidenedA(rest, int(mark - rest));
    text.Append(piece);
    text.Append(*values[i]);
    rest = mark + 2;
  }
  piece.SetWidenedA(rest);
  text.Append(piece);
  return text;
}

bool ReadPayloadSection() {
  RunPayload& p = Payload();
  int code = OpenOwnPayload(p.own);
  if (code == kPayloadMissing) FatalError(kNoInstallationDataText);
  if (code == kPayloadCannotOpenSelf) EndOnOpenFailure(p.own);
  EndOnPayloadFailure(code);
  code = ReadPayloadHeader(p.own.mapped, p.own.held, p.header);
  // The payload's own product name lies behind the header in a layout of another version,
  // so only the name the command line gave can be shown.
  if (code == kPayloadVersionMismatch) EndOnVersionMismatch(p.header.version);
  EndOnPayloadFailure(code);
  ProductFlags2 = p.header.productFlags2;
  return true;
}

bool ReadSettingsBlock() {
  RunPayload& p = Payload();
  String plain;
  EndOnPayloadFailure(RestoreSettings(p.own.mapped, p.header, plain));
  Streng block;
  block.TakeData(plain);
  SettingsRun run;
  run.silent = SilentMode;
  run.automatic = AutomaticMode;
  if (ProductName.Length() > 0) run.givenProductName = &ProductName;
  run.clearButtonPictures = ButtonPicturesUnavailable();
  run.productFlags2 = p.header.productFlags2;
  run.settingsCrc = p.header.settingsCrc;
  run.afterTitleFields = TakeStartFields;
  run.context = &run;
  EndOnPayloadFailure(ReadSettingsBlock(block, run, Settings));
  TakeStartFields(Settings, &run);
  ProductName.Assign(Settings.productName);
  return true;
}

bool CheckOwnFileHead() {
  RunPayload& p = Payload();
  String head;
  EndOnPayloadFailure(ReadFileHead(*p.own.file, p.own.section, head));
  if (Settings.integrityMode == 1) EndOnPayloadFailure(CheckFileHeadCrc(head, p.own.section.peOffset, p.header.fileHeadCrc));
  if (Settings.integrityMode == 2) CheckOwnSignature(p.own.file->Handle(), p.own.path);
  if (HasFlagF(kFlags2UninstallerWithoutSection)) {
    int64_t copyEnd = UninstallerCopyEnd(p.own.fileSize, p.own.section, Settings.dataLocation, p.header.dataOffset);
    EndOnPayloadFailure(BuildUninstallerImage(head, *p.own.file, copyEnd, p.own.section, p.uninstallerImage));
    p.uninstallerSize = p.uninstallerImage.Length();
  } else {
    p.uninstallerSize = p.own.fileSize;
  }
  return true;
}

bool ReadPayloadData() {
  RunPayload& p = Payload();
  DataChunks data;
  EndOnDataFailure(data, data.Open(p.own, p.header, Settings.dataLocation, ProductFlags));
  EndOnDataFailure(data, data.CheckCrc());
  // Decoding runs beside the writing of the files; without a thread the loop restores the
  // chunks itself.
  ChunkDecoder decoder(data);
  decoder.Start();
  InstallFiles(data, p.header.fileSizes);
  decoder.Stop();
  return true;
}

// The texts and the variables read the run's settings record itself, so the settings are
// read into it.
const InstallerSettings& RunSettings() { return Settings; }

const PodVector<uint32_t>& PayloadFileSizes() { return Payload().header.fileSizes; }
int64_t UninstallerSize() { return Payload().uninstallerSize; }
const String& UninstallerImage() { return Payload().uninstallerImage; }

FileStream& OwnInstallerFile() {
  OwnPayload& own = Payload().own;
  if (!own.file->IsOpen()) OpenOwnFile(own);
  return *own.file;
}
