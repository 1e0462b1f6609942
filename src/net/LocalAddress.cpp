/*
 * Walks the system's interface list and takes the first IPv4 address that is up and not loopback,
 * so with several candidates the list order decides.
 */
#include "net/LocalAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace tov {

void getLocalAddress(char* out, size_t size) {
    if (size == 0) return;
    // Set before the first call that can fail, so every later exit leaves a terminated string.
    out[0] = '\0';
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET) continue;
        if (!(ifa->ifa_flags & IFF_UP) || (ifa->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
        char text[INET_ADDRSTRLEN];
        if (!inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) continue;
        std::strncpy(out, text, size - 1);
        out[size - 1] = '\0';
        break;
    }
    freeifaddrs(list);
}

}  // namespace tov
