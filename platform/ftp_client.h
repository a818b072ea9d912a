// An FTP/FTPS client for the data server, over libcurl.
//
// One client holds one libcurl handle, so the control connection stays open
// between calls and libcurl logs in again by itself when it was lost. A
// client is used by one thread at a time; several clients may live at once.
// Passive mode only, binary transfers, no proxies from the environment;
// every call is bounded by a connect time-out, a reply time-out and a
// low-speed limit (no byte for `stallTimeout` ends the transfer).
//
// TLS: explicit AUTH TLS whenever the server offers it, or required (the
// call fails against a server without it); the server's certificate is
// always checked, against the system's store or a given CA file.
//
// Paths are server paths, absolute and "/"-separated ("/base/T1/A.VKW"); a
// folder ends with "/". A path holding a line break or a NUL is refused, so
// no name can smuggle a command onto the control connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velkor::platform {

enum class FtpTls {
    WhenOffered, // AUTH TLS when the server offers it, plain otherwise
    Required,    // no TLS, no login
};

struct FtpAccount {
    std::string host;
    int port = 21;
    std::string user;
    std::string password; // never logged, never part of an error text
    FtpTls tls = FtpTls::WhenOffered;
    std::filesystem::path caFile; // empty: the system's CA store

    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds stallTimeout{60000}; // reply and low-speed time-out
    std::uint64_t maxListBytes = 4u << 20;         // a longer name list is a failure
};

class FtpClient {
public:
    explicit FtpClient(FtpAccount account);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Replaces the account; the open connection is dropped.
    void setAccount(FtpAccount account);
    const FtpAccount& account() const { return account_; }

    // Connects and logs in (a no-op when the connection is open).
    bool connect();
    // Drops the control connection.
    void disconnect();

    // The plain names of a folder (NLST), as the server sends them.
    bool listNames(const std::string& folder, std::vector<std::string>& names);
    // Retrieves `remote` into `local`: written to a temporary file in the
    // local folder, synced, then moved to `local`; with `replace` false an
    // existing `local` is never replaced (the call fails). The local folder
    // must exist. A failed transfer leaves no file under `local`.
    bool download(const std::string& remote, const std::filesystem::path& local, bool replace);
    // Stores `local` as `remote` (STOR, replacing).
    bool upload(const std::filesystem::path& local, const std::string& remote);
    // Single commands on the control connection.
    bool makeFolder(const std::string& folder);     // MKD
    bool removeFolder(const std::string& folder);   // RMD
    bool deleteFile(const std::string& file);       // DELE
    bool rename(const std::string& from, const std::string& to); // RNFR/RNTO

    // The reason of the last failure (never holds the password).
    const std::string& lastError() const { return error_; }

private:
    struct Handle;
    bool commands(const std::vector<std::string>& cmds);
    bool prepare(const std::string& path, bool folder);
    bool perform();

    FtpAccount account_;
    std::unique_ptr<Handle> h_;
    std::string error_;
};

// True when `path` can go onto the control connection (no CR, LF or NUL).
bool ftpPathAcceptable(const std::string& path);

} // namespace velkor::platform
