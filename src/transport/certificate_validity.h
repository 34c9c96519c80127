#pragma once
// Whether the back end's own TLS certificate is valid at a moment: read from its PEM file at start,
// so that a certificate remote front ends will refuse is said before the first of them tries.

#include <cstdint>
#include <string>

// Empty when the first certificate of the file is valid at nowSeconds (UTC seconds since 1970) or
// the file holds none that can be read (loading it reports that); otherwise what is wrong, with the
// certificate's bound in UTC ("证书已于 2026-01-01 00:00:00 UTC 过期" / "证书 … 才生效").
std::string certificateValidityProblem(const std::string& certFile, int64_t nowSeconds);
