// The terminal's own network address.
#pragma once

#include <string>

namespace velkor::platform {

// The first IPv4 address of an interface that is up and not a loopback
// ("192.0.2.7"); empty when there is none. The host name is not used: on
// Debian it resolves to 127.0.1.1.
std::string firstLocalIpv4();

} // namespace velkor::platform
