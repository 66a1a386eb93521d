/*
 * Walks the system's list of interface addresses and answers true at the first IPv4 or IPv6
 * address on an interface that is up, running and not loopback; any failure to get the list counts
 * as no network.
 */
#include "core/platform/network_state.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace vantorel::platform {
namespace {

class RealNetworkState final : public NetworkState {
 public:
  bool IsConnected() const override {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
      // Some entries carry no address at all, and those are skipped rather than read.
      if (entry->ifa_addr == nullptr) continue;
      const int family = entry->ifa_addr->sa_family;
      const unsigned flags = entry->ifa_flags;
      connected = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) != 0 &&
                  (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return connected;
  }
};

}  // namespace

const NetworkState& SystemNetworkState() {
  static const RealNetworkState state;
  return state;
}

}  // namespace vantorel::platform
