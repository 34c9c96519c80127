// The back end's check of its own TLS certificate's validity at start.

#include "transport/certificate_validity.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "backend/backend_test_dirs.h"
#include "test_certificates.h"

namespace {

using namespace transport_test;

TEST(SaidProblemsOfTheCertificate, OneOutsideItsValidityIsSaidWithItsBound) {
  TestDir dir;
  TestAuthority authority(dir.path(), "own");
  ASSERT_TRUE(authority.ok());
  // Valid from an hour ago for one day.
  const ServerCertificateFiles files = authority.issue("server", "IP:127.0.0.1");
  ASSERT_FALSE(files.certFile.empty());
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  EXPECT_EQ(certificateValidityProblem(files.certFile, now), "");
  const std::string expired = certificateValidityProblem(files.certFile, now + 2 * 24 * 3600);
  EXPECT_EQ(expired.rfind("证书已于 ", 0), 0u) << expired;
  EXPECT_NE(expired.find(" UTC 过期"), std::string::npos) << expired;
  const std::string early = certificateValidityProblem(files.certFile, now - 2 * 3600);
  EXPECT_EQ(early.rfind("证书 ", 0), 0u) << early;
  EXPECT_NE(early.find(" UTC 才生效"), std::string::npos) << early;

  // One issued long ago, as a real expired one is.
  const ServerCertificateFiles old = authority.issue("old", "IP:127.0.0.1", -3 * 24 * 3600, -24 * 3600);
  EXPECT_NE(certificateValidityProblem(old.certFile, now).find("过期"), std::string::npos);
  // A file without a certificate is the loader's to report.
  EXPECT_EQ(certificateValidityProblem((dir.path() / "none.pem").string(), now), "");
}

}  // namespace
