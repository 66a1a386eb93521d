/*
 * Lets TlsError values become std::error_code values in a category named "tls", so they compare,
 * carry and print like the socket layer's codes. make_error_code builds the code from this one
 * category; with the is_error_code_enum specialization in the header, a TlsError can be returned
 * where a std::error_code is expected.
 */
#include <string>

#include "core/platform/tls_client.h"

namespace vantorel::platform {
namespace {

class TlsCategoryImpl final : public std::error_category {
 public:
  const char* name() const noexcept override { return "tls"; }
  std::string message(int code) const override {
    switch (static_cast<TlsError>(code)) {
      case TlsError::kNotAvailable:
        return "secure sessions are not available in this build";
      case TlsError::kHandshake:
        return "TLS handshake failed";
      case TlsError::kCertificate:
        return "certificate not accepted";
      case TlsError::kNoProtocol:
        return "server did not agree to the protocol";
      case TlsError::kClosed:
        return "session closed by the server";
      case TlsError::kCrypto:
        return "cryptographic call failed";
      case TlsError::kForged:
        return "authentication failed";
    }
    // Values outside the enum still get a message: 42 gives "tls error 42".
    return "tls error " + std::to_string(code);
  }
};

}  // namespace

const std::error_category& TlsCategory() {
  // A single instance, made on first use: error codes compare their categories by identity, so
  // every TlsError code must refer to this object.
  static const TlsCategoryImpl category;
  return category;
}

std::error_code make_error_code(TlsError error) {
  return {static_cast<int>(error), TlsCategory()};
}

}  // namespace vantorel::platform
