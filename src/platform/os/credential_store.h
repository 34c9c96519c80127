#pragma once
// The current user's credential store: the desktop's secret service (GNOME Keyring, KWallet's secret
// service, ...) through libsecret, which keeps the secrets enciphered under the user's login. The
// program keeps one secret per key (the sign-in keeps the password for its automatic sign-in under the
// e-mail as typed); nothing of a secret is logged or written to a file here.
//
// Every call blocks until the service answered (a session without a secret service fails at once); any
// thread. A failure is a value with the service's own text, never an exception.

#include <optional>
#include <string>

namespace platform::os {

struct CredentialError {
  std::string text;  // what the service (or the check of the key) said
};

// Stores `secret` under `key`, replacing what was there. False, with the reason in `error`, when the
// key is empty or the store refused.
bool storeCredential(const std::string& key, const std::string& secret, CredentialError* error = nullptr);

// The secret stored under `key`; nothing when none is stored or the store cannot be reached (`error`
// then says which: empty text for "none stored").
std::optional<std::string> readCredential(const std::string& key, CredentialError* error = nullptr);

// Removes the secret of `key`. True when none is left (also when none was there).
bool deleteCredential(const std::string& key, CredentialError* error = nullptr);

}  // namespace platform::os
