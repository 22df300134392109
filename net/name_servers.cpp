// Name-server discovery from the registry, with the list of the last discovery kept for an hour.
#include "net/name_servers.h"

#include "core/critical_section.h"
#include "core/init_order.h"
#include "core/list.h"
#include "core/string_collections.h"
#include "system/registry_key.h"
#include "system/ticks.h"

namespace {

// Gathers server addresses from several registry places as one blank-separated text, then parses
// that text into a list. The binary DHCP options are turned into dotted text as well, so they
// share the splitting, duplicate removal and parsing with the plain values. DiscoverNameServers
// keeps the outcome in one process-wide cache. Its lock is held through the whole discovery, so a
// second caller waits and can then use the fresh list instead of reading the registry again.
constexpr uint32_t kDiscoveryFreshMs = 3600000;
constexpr uint8_t kDhcpPad = 0;
constexpr uint8_t kDhcpNameServers = 6;

const char kVxdTcpKey[] = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
const char kVxdDhcpKey[] = "System\\CurrentControlSet\\Services\\VxD\\DHCP\\DhcpInfo00";
const char kTcpipKey[] = "System\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const char kInterfacesKey[] = "System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

// The fields after the lock are read and written only while it is held. A discovery that found
// nothing is cached too, with discovered true and found false.
struct NameServerCache {
  CriticalSection lock;
  PodVector<IP_Address> servers;
  bool found = false;
  // Needed besides the stamp, because 0 is a tick count that can really occur.
  bool discovered = false;
  uint32_t stamp = 0;
};

// The priority fixes when this global is constructed relative to others that carry one, so the
// lock can be ready before later initializers use it.
__attribute__((init_priority(VQ_INIT_NET))) NameServerCache name_server_cache;

void CopyServers(PodVector<IP_Address>& from, PodVector<IP_Address>* to) {
  // The two lists must be different objects, since the target is emptied before the source is
  // read.
  to->Clear();
  for (int i = 0; i < from.count; ++i) to->Add(from.At(i));
}

// The text value followed by a blank; nothing when the key or the value is missing.
void CollectValue(RegistryKey& key, const char* name, String& texts) {
  if (!key.ValueExistsA(name)) return;
  String value;
  key.ReadString(value, name, String(), 0);
  texts.Append(value);
  texts.AppendCharA(' ');
}

bool OpenForReading(RegistryKey& key, HKEY root, const char* subkey) {
  return key.OpenA(root, subkey, kRegOpenOnly, kRegAccessRead) != kRegOpenFailed;
}

// DHCP options {code, length, data}; code 0 is a lone pad byte. Option 6 holds addresses.
void CollectDhcpOptions(const String& options, String& texts) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(options.Data());
  int size = options.Length();
  for (int at = 0; at < size;) {
    uint8_t code = bytes[at];
    if (code == kDhcpPad) {
      ++at;
      continue;
    }
    // A last code without a length byte ends the walk, as does a length reaching past the data
    // below. Addresses collected before that point are kept.
    if (at + 1 >= size) break;
    int length = bytes[at + 1];
    int data = at + 2;
    if (data + length > size) break;
    // Only whole groups of four are read: length 8 gives two addresses at i = 0 and 4, length 6
    // gives one and leaves two bytes unused.
    for (int i = 0; code == kDhcpNameServers && i + 4 <= length; i += 4) {
      IP_Address address;
      address.Set(bytes[data + i], bytes[data + i + 1], bytes[data + i + 2], bytes[data + i + 3]);
      if (address.IsEmpty()) continue;
      texts.Append(address.ToText());
      texts.AppendCharA(' ');
    }
    // Other options are stepped over by their length. For the bytes 6, 4, 192, 0, 2, 1 the data
    // starts at 2 and the next option would be at 6.
    at = data + length;
  }
}

void CollectInterfaces(String& texts) {
  RegistryKey interfaces;
  if (!OpenForReading(interfaces, HKEY_LOCAL_MACHINE, kInterfacesKey)) return;
  List<String> names;
  interfaces.EnumSubkeyNamesA(names);
  Enumerator<String> walk;
  for (walk.Start(names); walk.MoveNext();) {
    RegistryKey one;
    // The name is relative to the parent key, so its handle must stay open during the walk. An
    // interface that cannot be opened is skipped and the others still count.
    if (!OpenForReading(one, interfaces.Handle(), walk.current->TextA())) continue;
    CollectValue(one, "NameServer", texts);
    CollectValue(one, "DhcpNameServer", texts);
  }
}

String CollectServerTexts() {
  String texts;
  RegistryKey key;
  if (OpenForReading(key, HKEY_LOCAL_MACHINE, kVxdTcpKey)) {
    String enabled;
    key.ReadString(enabled, "EnableDNS", String(), 0);
    // A missing "EnableDNS" reads as the empty default, which is not "1", so the static servers
    // are then left out.
    if (enabled.EqualsA("1")) CollectValue(key, "NameServer", texts);
    key.Close();
  }
  if (OpenForReading(key, HKEY_LOCAL_MACHINE, kVxdDhcpKey)) {
    RegistryValue options;
    if (key.ReadValue("OptionInfo", options, 0)) CollectDhcpOptions(options.text, texts);
    key.Close();
  }
  if (OpenForReading(key, HKEY_LOCAL_MACHINE, kTcpipKey)) {
    CollectValue(key, "DhcpNameServer", texts);
    key.Close();
  }
  // Each collected value adds a blank, even an empty one, so the length tells whether anything was
  // named only after trimming.
  texts.TrimSpaceA();
  if (texts.Length() == 0) CollectInterfaces(texts);
  texts.TrimSpaceA();
  return texts;
}

bool ParseServers(const String& texts, PodVector<IP_Address>* list) {
  List<String> parts;
  texts.SplitA(parts, " ,;\r\n", 0);
  // Duplicates are compared as text, before parsing.
  RemoveDuplicateStrings(parts);
  bool any = false;
  Enumerator<String> walk;
  for (walk.Start(parts); walk.MoveNext();) {
    IP_Address address;
    if (!address.Parse(walk.current->TextA(), false) || address.IsEmpty()) continue;
    list->Add(address);
    any = true;
  }
  return any;
}

}  // namespace

bool DiscoverNameServers(PodVector<IP_Address>* list, bool force) {
  CriticalSectionLock hold(name_server_cache.lock);
  NameServerCache& cache = name_server_cache;
  if (!force && cache.discovered && TicksSince(cache.stamp) < kDiscoveryFreshMs) {
    // The caller gets a copy, so it can use its list after the lock is released while another
    // thread renews the cache.
    CopyServers(cache.servers, list);
    return cache.found;
  }
  list->Clear();
  cache.found = ParseServers(CollectServerTexts(), list);
  CopyServers(*list, &cache.servers);
  cache.discovered = true;
  // Taken after the registry was read, so the hour runs from the end of the discovery. A forced
  // call renews it too.
  cache.stamp = GetTickCount();
  return cache.found;
}
