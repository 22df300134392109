// The English texts of the DNS result codes.
#include "net/resolver.h"

#include <iterator>

namespace {

// Turns the integer result codes of a DNS lookup into English text. The code itself is the index
// into this table, so an entry's place is its meaning: 21 gives the timeout text and 30 the
// refused TCP connection. Codes 5, 6 and 7 share one text but still need three entries, or every
// later code would shift.
const char* const kDnsErrorTexts[] = {
    "Success",
    "Unable to create socket",
    "Unable to connect to server",
    "Unable to send request",
    "No information available for the domain",
    "Unable to fetch response",
    "Unable to fetch response",
    "Unable to fetch response",
    "Invalid domain requested",
    "The DNS server returned an invalid Request ID",
    "The DNS server returned an invalid Response Code",
    "The DNS server returned an invalid Question Count",
    "The DNS server returned a different domain",
    "The DNS server returned an invalid response",
    "Format error in request",
    "The DNS server was unable to process the request due to an internal error",
    "Domain does not exist",
    "Function not implemented",
    "The DNS server has refused to provide information",
    "The DNS server did not respond with an adequate number of bytes",
    "No DNS server is set",
    "Timeout waiting for DNS server to respond",
    "The DNS server returned an invalid Answer Count",
    "DNS query aborted by the user",
    "A TXT record is not in legal format",
    "A name that should not exist, does exist",
    "An RRset that should not exist, does exist",
    "An RRset that should exist does not",
    "The server is not authoritative for the zone",
    "A name used in the Prerequisite or Update Section is not within the zone denoted by the Zone Section",
    "The DNS server refused a TCP connection",
    "An unknown error occurred",
    "The connection was reset by the remote host",
    "There is no Internet connection",
};
// Stops the build when an entry is added or dropped. Two swapped entries would still pass, so the
// order has to be kept by hand.
static_assert(std::size(kDnsErrorTexts) == 34);

}  // namespace

// The result is never null and points at a string literal, so the caller must not free it. 33 is
// the last code in the table; 34 and negative codes give "Unknown".
const char* DnsErrorText(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kDnsErrorTexts))) return "Unknown";
  return kDnsErrorTexts[code];
}
