// Tests of the name-server discovery over a sandbox key standing in for HKEY_LOCAL_MACHINE.
#include "net/name_servers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/system/registry_sandbox.h"

namespace {

// Values are written below a sandbox key, HKEY_LOCAL_MACHINE is redirected to it, and the servers
// found are compared as one line of text. Discover does this for a list of values and always
// forces a fresh search, because a discovery's result outlives the call and would otherwise leak
// from one row into the next. The last test turns that around and relies on the kept result after
// the registry values are gone. The DHCP test writes its binary value itself, since Discover
// writes strings.
const wchar_t kTcpip[] = L"System\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const wchar_t kMstcp[] = L"System\\CurrentControlSet\\Services\\VxD\\MSTCP";
const wchar_t kDhcp[] = L"System\\CurrentControlSet\\Services\\VxD\\DHCP\\DhcpInfo00";

struct Value {
  std::wstring key;  // below the stand-in root
  std::wstring name;
  std::wstring text;
};

// Joins the addresses with single spaces in list order, so a comparison checks order and
// duplicates as well as content. An empty list gives "".
std::string Servers(PodVector<IP_Address>& list) {
  std::string text;
  for (int i = 0; i < list.count; ++i) {
    if (i > 0) text += " ";
    String one = list.At(i).ToText();
    text.append(one.TextA(), one.Length());
  }
  return text;
}

class NameServersTest : public testing::Test {
protected:
  void Write(const Value& value) {
    HKEY key = sandbox_.Create(value.key);
    ASSERT_NE(nullptr, key);
    // The size is in bytes and counts the terminating zero, as REG_SZ data should: "1" is written
    // as 4 bytes.
    RegSetValueExW(key, value.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                   static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  void WriteBinary(const std::wstring& subkey, const wchar_t* name, const std::string& bytes) {
    HKEY key = sandbox_.Create(subkey);
    ASSERT_NE(nullptr, key);
    RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }
  // The servers a forced discovery finds with these values under the stand-in root.
  std::string Discover(const std::vector<Value>& values, bool* found = nullptr) {
    // Values of an earlier row would otherwise still be there and could name servers this row does
    // not expect.
    RegDeleteTreeW(sandbox_.Key(), L"System");
    for (const Value& value : values) Write(value);
    RootOverride machine(HKEY_LOCAL_MACHINE, sandbox_.Key());
    EXPECT_TRUE(machine.Ok());
    PodVector<IP_Address> list;
    list.Add(IP_Address());  // emptied first
    bool any = DiscoverNameServers(&list, true);
    if (found != nullptr) *found = any;
    // The result and the list must agree: true exactly when at least one server was found.
    EXPECT_EQ(any, list.count > 0);
    return Servers(list);
  }

  RegistrySandbox sandbox_;
};

TEST_F(NameServersTest, TextsSplitWithoutDuplicatesOrEmptyAddresses) {
  std::wstring interfaceKey = std::wstring(kTcpip) + L"\\Interfaces\\{one}";
  struct Row {
    std::vector<Value> values;
    std::string servers;
  };
  const Row rows[] = {
      {{{kTcpip, L"DhcpNameServer", L" 10.0.0.1 10.0.0.2,10.0.0.1;0.0.0.0,,; 10.0.0.3\r\n"}},
       "10.0.0.1 10.0.0.2 10.0.0.3"},
      {{{kMstcp, L"EnableDNS", L"1"},
        {kMstcp, L"NameServer", L"10.1.1.1,10.1.1.2"},
        {kTcpip, L"DhcpNameServer", L"10.1.1.2"}},
       "10.1.1.1 10.1.1.2"},
      // Only "1" turns the VxD servers on.
      {{{kMstcp, L"EnableDNS", L"yes"},
        {kMstcp, L"NameServer", L"10.1.1.1"},
        {kTcpip, L"DhcpNameServer", L"10.0.0.9"}},
       "10.0.0.9"},
      // The interfaces are asked only when nothing else names a server.
      {{{kTcpip, L"DhcpNameServer", L"10.0.0.9"}, {interfaceKey, L"NameServer", L"10.2.2.2"}}, "10.0.0.9"},
      {{{interfaceKey, L"NameServer", L"10.2.2.2 10.2.2.3"}, {interfaceKey, L"DhcpNameServer", L"10.2.2.3"}},
       "10.2.2.2 10.2.2.3"},
      // A text that begins with an address counts as that address.
      {{{kTcpip, L"DhcpNameServer", L"10.3.3.3x nonsense 0.0.0.0"}}, "10.3.3.3"},
      {{{kTcpip, L"NameServer", L"10.4.4.4"}}, ""},
      {{}, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    bool found = true;
    EXPECT_EQ(rows[i].servers, Discover(rows[i].values, &found)) << "row " << i;
    EXPECT_EQ(!rows[i].servers.empty(), found) << "row " << i;
  }
}

TEST_F(NameServersTest, DhcpOptionsNameServersByAddress) {
  // The bytes below begin with a zero and contain more, so the string needs its explicit length of
  // 24; built from the pointer alone it would be empty. Option 6 has the length 0x0c, 12 bytes or
  // three addresses of four, and the empty middle one must not end the list.
  RegDeleteTreeW(sandbox_.Key(), L"System");
  // A pad byte, option 1 (a mask), option 6 with two addresses and an empty one, and
  // an option whose length runs past the end.
  WriteBinary(kDhcp, L"OptionInfo",
              std::string("\x00\x01\x04\xff\xff\xff\x00\x06\x0c\x0a\x05\x05\x05\x00\x00\x00\x00\x0a\x05\x05\x06\x06\x08\x0a",
                          24));
  RootOverride machine(HKEY_LOCAL_MACHINE, sandbox_.Key());
  PodVector<IP_Address> list;
  EXPECT_TRUE(DiscoverNameServers(&list, true));
  EXPECT_EQ("10.5.5.5 10.5.5.6", Servers(list));
}

TEST_F(NameServersTest, ADiscoveryIsKeptForAnHour) {
  EXPECT_EQ("10.6.6.6", Discover({{kTcpip, L"DhcpNameServer", L"10.6.6.6"}}));
  // With the values gone, the unforced call can answer only from the kept result. The forced call
  // after it searches again, finds nothing, returns false and empties the list.
  RegDeleteTreeW(sandbox_.Key(), L"System");
  RootOverride machine(HKEY_LOCAL_MACHINE, sandbox_.Key());
  PodVector<IP_Address> list;
  EXPECT_TRUE(DiscoverNameServers(&list, false));
  EXPECT_EQ("10.6.6.6", Servers(list));
  EXPECT_FALSE(DiscoverNameServers(&list, true));
  EXPECT_EQ("", Servers(list));
}

}  // namespace
