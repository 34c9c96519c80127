/*
 * Reads the first PEM certificate of a file and compares its validity bounds with a given time,
 * returning text for the bound that is broken. The handles free themselves on every return path.
 */
#include "transport/certificate_validity.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

struct BioFree {
  void operator()(BIO* b) const noexcept { BIO_free(b); }
};
struct X509Free {
  void operator()(X509* x) const noexcept { X509_free(x); }
};

std::string utcText(const ASN1_TIME* t) {
  std::tm tm{};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return "?";
  char text[80];  // room for any field the calendar record can hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace

std::string certificateValidityProblem(const std::string& certFile, int64_t nowSeconds) {
  std::unique_ptr<BIO, BioFree> in(BIO_new_file(certFile.c_str(), "r"));
  if (!in) return {};
  std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
  if (!cert) return {};
  time_t now = static_cast<time_t>(nowSeconds);
  // These bounds belong to cert and must not be freed or outlive it.
  const ASN1_TIME* notBefore = X509_get0_notBefore(cert.get());
  const ASN1_TIME* notAfter = X509_get0_notAfter(cert.get());
  // A bound equal to now also compares as earlier, so the certificate counts as expired from that
  // very second.
  if (X509_cmp_time(notAfter, &now) < 0) return "证书已于 " + utcText(notAfter) + " 过期";
  if (X509_cmp_time(notBefore, &now) > 0) return "证书 " + utcText(notBefore) + " 才生效";
  return {};
}
