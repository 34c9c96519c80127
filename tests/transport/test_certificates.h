#pragma once
// Certificates made at run time for the TLS tests, with the OpenSSL API: a throw-away certificate
// authority and server certificates it issues (P-256 keys, one day of validity). No key is kept in
// the tree; each test makes its own in its scratch folder.

#include <filesystem>
#include <memory>
#include <string>

namespace transport_test {

struct ServerCertificateFiles {
  std::string certFile;
  std::string keyFile;
};

class TestAuthority {
 public:
  // Writes <folder>/<name>_ca.pem; ok() is false when OpenSSL refused a step.
  TestAuthority(const std::filesystem::path& folder, const std::string& name);
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  bool ok() const noexcept;
  // The CA's certificate (PEM), for a client's CA file.
  std::string caFile() const;
  // A server certificate for subjectAltName (such as "IP:127.0.0.1"), written as <name>.pem and
  // <name>_key.pem beside the CA, valid from notBeforeSeconds to notAfterSeconds around now; empty
  // names when it failed.
  ServerCertificateFiles issue(const std::string& name, const std::string& subjectAltName,
                               long notBeforeSeconds = -3600, long notAfterSeconds = 24 * 3600) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace transport_test
