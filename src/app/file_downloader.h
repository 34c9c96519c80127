#pragma once
// Downloads one file over HTTPS into a local path, reporting progress in whole percent. Blocks the
// calling thread until the file is complete, the transfer fails or the front end's shut-down begins
// (the HTTP layer's stop probe). The body goes to "<path>.part" and is moved onto the path only when
// every byte the server announced arrived; a failed transfer deletes the partial file and leaves an
// existing file at the path as it was.

#include <functional>
#include <string>

enum DownloadResult : int {
    kDownloadOk = 0,
    kDownloadBadUrlOrStopped = -1,  // the URL cannot be used, or the shut-down began during the transfer
    kDownloadNoConnection = -2,     // no connection (or no verified TLS session) to the server
    kDownloadRequestFailed = -3,    // the request could not be prepared
    kDownloadHttpStatus = -4,       // the HTTP status is not 200
    kDownloadEmptyUrl = -5,
    kDownloadEmptyPath = -6,
    kDownloadBroken = -7,     // the transfer broke off or fewer bytes arrived than announced
    kDownloadWriteFailed = -8,  // the local file could not be written or moved into place
    kDownloadNotHttps = -9,   // only https addresses are fetched, redirects included
};

// `progress` (may be empty) gets the percent received whenever it changes, when the length is known:
// after every 4096 bytes and at the end.
int downloadToFile(const std::string& localPath, const std::string& url, const std::function<void(int)>& progress = {});
