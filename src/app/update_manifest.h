#pragma once
// The update manifest of the maker's update endpoint (/autoupdate/autoupdate.json): the published
// version, the release note and the files of the release, each with its MD5. Files are checked against
// their digest before anything is replaced; names that could leave the program's folder are refused.

#include <string>
#include <vector>

namespace Json {
class Value;
}

struct UpdateManifestEntry {
    std::string url;       // "file": absolute https address
    std::string md5;       // "md5": 32 hexadecimal digits, compared without regard to case
    std::string fileName;  // fileNameOfUrl(url)
};

struct UpdateManifest {
    bool valid = false;
    double version = 0;
    std::string note;  // UTF-8; line breaks "\n"
    std::vector<UpdateManifestEntry> entries;
};

// The update endpoint (https), separate from the web-service settings: "UPDATE_HOST_URL" of
// conf/config.json, else none (empty), and then no manifest is asked for. Tests point it at their own
// server.
std::string updateEndpoint();
void setUpdateEndpoint(std::string endpoint);
// updateEndpoint() + "/autoupdate/autoupdate.json".
std::string updateManifestUrl();

// A document that is an object with "version" is valid; entries with an empty "file" are dropped.
UpdateManifest parseUpdateManifest(const Json::Value& document);

// GETs the manifest (cache-busted, https with verification, no token) into `document`; the libcurl
// code (kHttpRefusedScheme for an endpoint that is not https).
int fetchUpdateManifestJson(Json::Value& document);

// The agent's fetch: parses and logs "manifest: ..." lines.
UpdateManifest fetchUpdateManifest();

// The URL cut at its first "?", then what follows the last "/".
std::string fileNameOfUrl(const std::string& url);
// The URL with "?t=<ms>" (or "&t=<ms>") so no cache answers with an old file.
std::string withCacheBuster(const std::string& url);
// Lower-case hexadecimal MD5 of a file read in 64 KiB blocks; empty when it cannot be read.
std::string md5OfFile(const std::string& path);
bool sameDigest(const std::string& a, const std::string& b);
// Not empty, not "." or "..", and no "/", "\", ":" or NUL: a plain name inside the program's folder.
bool isSafeUpdateFileName(const std::string& name);
// The release note as lines: split at "\n", a trailing "\r" of each line dropped.
std::vector<std::string> noteLines(const std::string& note);
