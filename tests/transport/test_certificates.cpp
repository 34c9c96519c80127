/*
 * Makes throw-away certificate authorities and server certificates with OpenSSL and writes them as
 * PEM files into a folder the caller chooses. The constructor creates a P-256 key and a
 * self-signed certificate, and records the CA file's path only once that file is written. ok()
 * tests that path, and issue() depends on it before signing a new key pair with the authority's
 * key, which stays in memory. Failures are not thrown: they show as a false ok() or as empty file
 * names, so callers have to check.
 */
#include "test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace transport_test {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not adding it worked.
  X509_EXTENSION_free(ext);
  return added;
}

// A certificate for key with the common name, signed by issuerKey as issuer (itself when null).
Cert makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca,
                     const std::string& subjectAltName, long notBeforeSeconds = -3600, long notAfterSeconds = 24 * 3600) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  unsigned char serial[8];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // With the top bit clear the serial fits in eight DER bytes; otherwise the encoding needs a
  // leading zero byte to stay positive.
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  const bool serialSet = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr;
  BN_free(number);
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  if (!serialSet || X509_set_version(cert.get(), 2) != 1) return nullptr;
  // Both limits are offsets in seconds from now. The defaults run from an hour ago to a day ahead;
  // a negative notAfterSeconds makes a certificate that has already expired.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBeforeSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfterSeconds);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  // For a self-signed certificate the issuer name is copied from its own subject, so the subject
  // must be filled in before this point.
  X509* signer = issuer ? issuer : cert.get();
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1 || X509_set_pubkey(cert.get(), key) != 1)
    return nullptr;
  const bool extended =
      ca ? addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
               addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign")
         : addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
               addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
               addExtension(cert.get(), signer, NID_subject_alt_name, subjectAltName.c_str());
  // Signing comes last because the signature covers every field set above; a later change would
  // invalidate it. issuer and issuerKey belong together: either both are given or both are null.
  if (!extended || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

bool writeCertificate(const std::string& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = PEM_write_X509(f, cert) == 1;
  // fclose comes first in the condition so that the file is closed even after a failed write. Its
  // result counts because buffered data may only fail to reach the disk here.
  return std::fclose(f) == 0 && written;
}

bool writeKey(const std::string& path, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // No cipher and no passphrase: the key is stored unencrypted, so a server can load it without a
  // prompt.
  const bool written = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  return std::fclose(f) == 0 && written;
}

}  // namespace

struct TestAuthority::Impl {
  std::filesystem::path folder;
  Key key;
  Cert cert;
  std::string caFile;
};

TestAuthority::TestAuthority(const std::filesystem::path& folder, const std::string& name)
    : impl_(std::make_unique<Impl>()) {
  impl_->folder = folder;
  impl_->key.reset(EVP_EC_gen("P-256"));
  if (!impl_->key) return;
  impl_->cert = makeCertificate(impl_->key.get(), name + " test CA", nullptr, nullptr, true, "");
  const std::string path = (folder / (name + "_ca.pem")).string();
  if (impl_->cert && writeCertificate(path, impl_->cert.get())) impl_->caFile = path;
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
TestAuthority::~TestAuthority() = default;

bool TestAuthority::ok() const noexcept { return !impl_->caFile.empty(); }
std::string TestAuthority::caFile() const { return impl_->caFile; }

ServerCertificateFiles TestAuthority::issue(const std::string& name, const std::string& subjectAltName,
                                            long notBeforeSeconds, long notAfterSeconds) const {
  if (!ok()) return {};
  Key key(EVP_EC_gen("P-256"));
  if (!key) return {};
  Cert cert = makeCertificate(key.get(), name, impl_->cert.get(), impl_->key.get(), false, subjectAltName,
                              notBeforeSeconds, notAfterSeconds);
  if (!cert) return {};
  ServerCertificateFiles files{(impl_->folder / (name + ".pem")).string(),
                               (impl_->folder / (name + "_key.pem")).string()};
  // The files are named after the certificate, so issuing the same name again in one folder
  // overwrites the earlier pair. If the key cannot be written, the certificate file stays behind
  // but the caller gets empty names.
  if (!writeCertificate(files.certFile, cert.get()) || !writeKey(files.keyFile, key.get())) return {};
  return files;
}

}  // namespace transport_test
