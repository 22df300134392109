// The shortcut checker: IShellLinkW and IPersistFile load the .lnk, the header gives its show command.
#include "lnk_checker.h"

#include <shlobj.h>

#include "tests/system/test_folder.h"

namespace {

// Loads a shortcut through the shell's COM object and copies its fields, while the show command
// comes straight from the file's bytes. A field whose getter fails keeps its default.
constexpr size_t kShowCommandOffset = 0x3C;

int HeaderShowCommand(const std::wstring& path) {
  std::string bytes = TestFolder::Read(path);
  if (bytes.size() < kShowCommandOffset + 4) return -1;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes.data()) + kShowCommandOffset;
  // Little-endian: bytes 07 00 00 00 give 7. The top byte is shifted as unsigned so that it cannot
  // overflow a signed int.
  return int(at[0] | at[1] << 8 | at[2] << 16 | unsigned(at[3]) << 24);
}

void ReadFields(IShellLinkW* link, LinkFields& out) {
  wchar_t text[1024] = {};
  if (SUCCEEDED(link->GetPath(text, 1024, nullptr, SLGP_RAWPATH))) out.target = text;
  // Clears the shared buffer so that no earlier field's text carries over into the next.
  text[0] = 0;
  if (SUCCEEDED(link->GetArguments(text, 1024))) out.arguments = text;
  text[0] = 0;
  if (SUCCEEDED(link->GetWorkingDirectory(text, 1024))) out.workingFolder = text;
  text[0] = 0;
  int index = -1;
  if (SUCCEEDED(link->GetIconLocation(text, 1024, &index))) {
    out.iconPath = text;
    out.iconIndex = index;
  }
}

}  // namespace

LinkFields ReadLink(const std::wstring& path) {
  LinkFields out;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return out;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    out.loaded = SUCCEEDED(file->Load(path.c_str(), STGM_READ));
    if (out.loaded) ReadFields(link, out);
    file->Release();
  }
  link->Release();
  // Runs even when the load failed, so showCommand can be set while loaded is false.
  out.showCommand = HeaderShowCommand(path);
  return out;
}
