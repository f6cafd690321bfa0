// A self-signed certificate for 127.0.0.1 and localhost, made with openssl in
// a scratch folder, for tests that run a TLS server on loopback.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/scratch_folder.h"

namespace talvo::testing {

struct TestCertificate {
  std::string cert;  // PEM certificate, also the CA file that trusts it
  std::string key;   // PEM private key
  bool made = false;
};

inline TestCertificate MakeTestCertificate(const ScratchFolder& folder) {
  TestCertificate certificate{folder.File("cert.pem"), folder.File("key.pem")};
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
      " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
      certificate.key + " -out " + certificate.cert + " >/dev/null 2>&1";
  certificate.made = std::system(command.c_str()) == 0;
  return certificate;
}

}  // namespace talvo::testing
