#include "platform/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace velkor::platform {

std::string firstLocalIpv4()
{
    ifaddrs* lista = nullptr;
    if (::getifaddrs(&lista) != 0)
        return {};
    std::string out;
    for (const ifaddrs* i = lista; i && out.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if ((i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
            continue;
        const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if ((ntohl(a->sin_addr.s_addr) >> 24) == 127)
            continue;
        char testo[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &a->sin_addr, testo, sizeof testo))
            out = testo;
    }
    ::freeifaddrs(lista);
    return out;
}

} // namespace velkor::platform
