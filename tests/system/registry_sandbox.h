// A registry key of the running test's own under HKCU\Software\VexamoTests, removed afterwards.
#pragma once
#include <string>

#include "core/platform.h"

#include <gtest/gtest.h>

class RegistrySandbox {
public:
  // A fresh key named after the test case and the process.
  RegistrySandbox() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." +
                       std::to_string(GetCurrentProcessId());
    subkey_ = L"Software\\VexamoTests\\" + std::wstring(name.begin(), name.end());
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~RegistrySandbox() {
    if (key_ != nullptr) RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());  // the key itself goes too
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VexamoTests");  // only when no other test holds one
  }
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;

  HKEY Key() const { return key_; }
  // Below HKEY_CURRENT_USER.
  const std::wstring& Subkey() const { return subkey_; }
  std::wstring Below(const std::wstring& rest) const { return subkey_ + L"\\" + rest; }

  // A subkey of the sandbox, created with plain Windows calls; the handle is the caller's.
  HKEY Create(const std::wstring& rest) const {
    HKEY key = nullptr;
    RegCreateKeyExW(key_, rest.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
  }
  void CreateClosed(const std::wstring& rest) const {
    HKEY key = Create(rest);
    if (key != nullptr) RegCloseKey(key);
  }
  bool Exists(const std::wstring& rest) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(key_, rest.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

private:
  std::wstring subkey_;
  HKEY key_ = nullptr;
};

// Redirects a predefined root to a key for the test's duration.
class RootOverride {
public:
  RootOverride(HKEY root, HKEY replacement) : root_(root) { ok_ = RegOverridePredefKey(root, replacement) == ERROR_SUCCESS; }
  ~RootOverride() { RegOverridePredefKey(root_, nullptr); }
  RootOverride(const RootOverride&) = delete;
  RootOverride& operator=(const RootOverride&) = delete;
  bool Ok() const { return ok_; }

private:
  HKEY root_;
  bool ok_ = false;
};
