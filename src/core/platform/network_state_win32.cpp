/*
 * Gets the adapter list from GetAdaptersAddresses and counts the network as present when an
 * adapter is operationally up, is not the software loopback and has at least one unicast address.
 */
#include "core/platform/network_state.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <vector>

namespace vantorel::platform {
namespace {

// An interface other than loopback is up and has an address, as on the other systems.
class RealNetworkState final : public NetworkState {
 public:
  bool IsConnected() const override {
    constexpr ULONG kFlags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On ERROR_BUFFER_OVERFLOW the call writes the size it needs into size, so each retry resizes
    // to it; after three attempts a buffer still too short, or any other failure, counts as no
    // network.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
      buffer.resize(size);
      result =
          ::GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return false;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
      if (adapter->OperStatus == IfOperStatusUp && adapter->IfType != IF_TYPE_SOFTWARE_LOOPBACK &&
          adapter->FirstUnicastAddress != nullptr) {
        return true;
      }
    }
    return false;
  }
};

}  // namespace

const NetworkState& SystemNetworkState() {
  static const RealNetworkState state;
  return state;
}

}  // namespace vantorel::platform
