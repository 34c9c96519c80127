#include "platform/os/credential_store.h"

#include <libsecret/secret.h>

namespace platform::os {

namespace {

// One attribute names the entry; the schema keeps the program's entries apart from other programs'.
const SecretSchema* credentialSchema() {
  static const SecretSchema schema = {
      "com.kestrune.Credential", SECRET_SCHEMA_NONE, {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

void setError(CredentialError* error, std::string text) {
  if (error != nullptr) error->text = std::move(text);
}

// Takes the GError's message and frees it.
void takeError(GError* failure, CredentialError* error) {
  setError(error, failure->message != nullptr ? failure->message : "secret service error");
  g_error_free(failure);
}

}  // namespace

bool storeCredential(const std::string& key, const std::string& secret, CredentialError* error) {
  setError(error, {});
  if (key.empty()) {
    setError(error, "empty credential key");
    return false;
  }
  const std::string label = "Kestrune " + key;
  GError* failure = nullptr;
  const gboolean ok = secret_password_store_sync(credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                 nullptr, &failure, "key", key.c_str(), nullptr);
  if (failure != nullptr) {
    takeError(failure, error);
    return false;
  }
  if (!ok) setError(error, "the secret service refused the secret");
  return ok != FALSE;
}

std::optional<std::string> readCredential(const std::string& key, CredentialError* error) {
  setError(error, {});
  if (key.empty()) return std::nullopt;
  GError* failure = nullptr;
  gchar* found = secret_password_lookup_sync(credentialSchema(), nullptr, &failure, "key", key.c_str(), nullptr);
  if (failure != nullptr) {
    if (found != nullptr) secret_password_free(found);
    takeError(failure, error);
    return std::nullopt;
  }
  if (found == nullptr) return std::nullopt;
  std::string secret(found);
  secret_password_free(found);  // wipes the service's copy
  return secret;
}

bool deleteCredential(const std::string& key, CredentialError* error) {
  setError(error, {});
  if (key.empty()) return true;
  GError* failure = nullptr;
  secret_password_clear_sync(credentialSchema(), nullptr, &failure, "key", key.c_str(), nullptr);
  if (failure != nullptr) {
    takeError(failure, error);
    return false;
  }
  return true;
}

}  // namespace platform::os
