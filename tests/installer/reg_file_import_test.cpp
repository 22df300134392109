// ImportRegFile: regedit started on the written file, its key seen in the registry (polled, bounded), the log line.
#include "installer/reg_file_import.h"

#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length is passed along so that a zero byte in the log shows in the comparison instead of
// cutting it short.
std::string Bytes(const String& s) { return std::string(s.TextA(), s.Length()); }

TEST(RegFileImport, RegeditMergesTheText) {
  std::string subkey = "Software\\VexamoTests\\RegImport." + std::to_string(GetCurrentProcessId());
  Settings.regFile = String(("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + subkey + "]\r\n\"Merged\"=\"yes\"\r\n").c_str());
  ASSERT_TRUE(InstallLog::Open());
  // Emptied first, so that the log read back holds just what ImportRegFile wrote and can be
  // compared whole.
  InstallLog::Stream().Rewrite(String());
  FailureText = String();
  ImportRegFile();
  String log;
  InstallLog::Stream().ReadAll(log);
  EXPECT_EQ(Bytes(log), "Merging registry file...OK\r\n");
  EXPECT_EQ(FailureText.LengthW(), 0);
  char text[64] = "";
  bool merged = false;
  for (int i = 0; i < 200 && !merged; ++i) {  // regedit is not waited for
    // RegGetValueA can overwrite size, so each try sets it back to the full buffer. With 200 tries
    // and 100 ms between them, the wait gives up after about 20 seconds.
    DWORD size = sizeof text;
    merged = RegGetValueA(HKEY_CURRENT_USER, subkey.c_str(), "Merged", RRF_RT_REG_SZ, nullptr, text, &size) ==
             ERROR_SUCCESS;
    if (!merged) Sleep(100);
  }
  EXPECT_TRUE(merged);
  EXPECT_STREQ(text, "yes");
  RegDeleteTreeA(HKEY_CURRENT_USER, subkey.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VexamoTests");
  Settings.regFile = String();
}

}  // namespace
