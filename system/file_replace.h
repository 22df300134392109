// Whole files put in place so that a failed write never costs the file that was there, and never through a link.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"
#include "system/file_stream.h"

// The Windows error of a write or open refused because the file, or a folder on its way
// from the base, is a link that leads elsewhere ("The file cannot be accessed.").
constexpr DWORD kErrorLinkRefused = ERROR_CANT_ACCESS_FILE;

// Bytes given one piece at a time, for a file that is never held whole.
class PieceSource {
public:
  virtual ~PieceSource() = default;
  // The next piece, valid until the next call: length above 0, or 0 once every byte was
  // given. False when the bytes could not be had (the source tells why).
  virtual bool NextPiece(const void*& data, int32_t& length) = 0;
  // Back to the first byte: false when bytes already given cannot be given again.
  virtual bool Rewind() = 0;
};

// The bytes of a file read in pieces from its start: a source that can always begin again.
class FilePieces : public PieceSource {
public:
  // False, with the open's last error, when the file cannot be read.
  bool Open(const String& pathW);
  bool NextPiece(const void*& data, int32_t& length) override;
  bool Rewind() override;
  void Close();

private:
  FileStream file_;
  String piece_;
  int64_t left_ = 0;
  int64_t size_ = 0;
};

// What a whole-file write puts in place besides the bytes.
struct WholeFileWrite {
  const void* data = nullptr;
  int32_t length = 0;
  // Instead of data: the whole of an open file, copied from its start in pieces, so that a
  // large file is never held in memory. No read-back for such a copy.
  FileStream* source = nullptr;
  // Instead of data: the pieces from where the source stands to its end. Read back, the
  // file's CRC-32 must be that of the pieces written.
  PieceSource* pieces = nullptr;
  // A replacement whose file beside the target was complete and checked when the move onto
  // the target failed keeps that file (WholeFileOutcome::keptW): the bytes of pieces that
  // cannot be given again stay at hand for another attempt.
  bool keepCompleteReplacement = false;
  // The folder the file must lie in once the system has resolved links and redirection:
  // the folder the caller meant. Empty: the file's own folder.
  String baseW;
  // Creation and last-write time, in local time; none when null.
  const FILETIME* localTime = nullptr;
  // The attribute bits under the mask, given to the file before it takes its place.
  DWORD attributes = 0;
  DWORD attributeMask = 0;
  // The bytes are read back and compared before the file takes its place.
  bool readBack = false;
};

// How a whole-file write ended, besides its code.
struct WholeFileOutcome {
  bool targetExisted = false;  // the target was there: replaced whole, or kept as it was
  bool presenceKnown = false;  // the write found out whether a file was there (targetExisted)
  bool mismatch = false;       // the bytes read back were not those written (last error 0)
  bool partialRemoved = false; // a new file that the failure left was removed again
  bool partialLeft = false;    // a new file's remains could not be removed
  bool sourceFailed = false;   // the pieces could not be had: nothing was put in place
  String keptW;                // the complete replacement kept beside the target, if any
};

// Writes the bytes as the file at path (UTF-16). A file that exists is replaced in one step
// (MoveFileExW, replacing and writing through) by a file written beside it: a "VQT" name
// created new, written, given its times and attributes. A file that did not exist is
// created new in place and removed again when the write fails. Files are opened without
// following a link at their own name, and the final path of each must be the path below
// the base: a link at the name, or a folder link between the base and the file, refuses
// the write with kErrorLinkRefused before anything behind it is written. A file error code,
// 0 on success, with the Windows last error; after a failure the target keeps its bytes
// (or stays absent) and no temporary file is left. The outcome tells whether a file was at
// the name when the write could find out (a new file created, the name's holder looked at,
// or no folder); a folder at the name is no file.
int WriteWholeFileW(const wchar_t* path, const WholeFileWrite& write, WholeFileOutcome* outcome = nullptr);

// Opens a file for appending or reading without following a link at its name, the final
// path checked as WriteWholeFileW checks it (base: empty for the file's own folder). The
// creation rules are open-existing and open-or-create; the latter creates a missing file
// new, so that a dangling link is never followed to make its target. Refused links give 12
// with kErrorLinkRefused; other failures are FileStream::Open's.
int OpenFileBelowBaseW(FileStream& file, const wchar_t* path, uint32_t mode, const String& baseW);

// The path is the folder or lies inside it, compared as text without case (whole components,
// one trailing '\' of the folder allowed). Unlike IsPathInsideW it looks nothing up, which
// matters per file: the long form of a path costs a folder search for each component.
bool IsInsideFolderTextW(const String& folder, const String& path);

// The folder or file at path is a link (junction, symbolic link or another reparse point);
// Wine shows its Unix symbolic links to folders so, not those to files.
bool IsReparsePointW(const wchar_t* path);

// Seams for tests: the write of a whole file's bytes (a full disk is a write that stops part
// of the way), and a call before the written bytes are read back, with the written file's path.
extern bool (*WholeFileWriteBytes)(FileStream& file, const void* data, int32_t length);
extern void (*BeforeWholeFileReadBack)(const String& writtenPathW);
