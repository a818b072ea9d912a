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
// Servers that require the data connection to resume the control
// connection's TLS session (vsftpd's and proftpd's defaults): with TLS 1.3
// each session ticket resumes once, and a new one comes only on a data
// connection the client reads (a listing, a retrieval); an upload's data
// connection never gives one. So after an upload over TLS the control
// connection is opened anew (fresh tickets) before the next data
// connection, and a data connection the server still refuses (425, 522)
// or breaks off (426) is tried once more on a new control connection.
// When that fails too, the server gets TLS 1.2 from then on (for the
// process's life) and the call one more try: vsftpd 3.0.3 breaks off
// TLS 1.3 uploads of more than about 100 KB whatever the session, and
// takes them over TLS 1.2.
//
// A call in progress ends (fails) within about a second of the account's
// `abort` flag turning true, and at once when ftpStopTransfers follows;
// the connection is then dropped.
//
// Paths are server paths, absolute and "/"-separated ("/base/T1/A.VKW"); a
// folder ends with "/". A path holding a line break or a NUL is refused, so
// no name can smuggle a command onto the control connection.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
    // Set by the program at exit: every call ends; null: never.
    const std::atomic<bool>* abort = nullptr;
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
    // The size of `remote` in bytes (SIZE); false when the server does not
    // tell it (no such file, or no SIZE).
    bool size(const std::string& remote, std::uint64_t& bytes);
    // Single commands on the control connection.
    bool makeFolder(const std::string& folder);     // MKD
    bool removeFolder(const std::string& folder);   // RMD
    bool deleteFile(const std::string& file);       // DELE
    bool rename(const std::string& from, const std::string& to); // RNFR/RNTO

    // The reason of the last failure (never holds the password), with the
    // server's reply when it gave one ("530 Login incorrect.").
    const std::string& lastError() const { return error_; }
    // The server's last reply to the failed call (0 when none came) and
    // its text.
    int lastReplyCode() const { return replyCode_; }
    const std::string& lastReply() const { return reply_; }

private:
    struct Handle;
    bool commands(const std::vector<std::string>& cmds);
    bool prepare(const std::string& path, bool folder);
    bool perform();
    // A data connection's call: on a control connection whose TLS session
    // has no fresh ticket it connects anew first; refused with 425 or 522
    // it runs `again` (rewinds) and is tried once more on a new connection.
    bool performData(const std::string& path, bool folder, const std::function<bool()>& setup);
    void failed(int curlCode);

    FtpAccount account_;
    std::unique_ptr<Handle> h_;
    std::string error_;
    int replyCode_ = 0;
    std::string reply_;
    bool freshTlsNeeded_ = false;
};

// After `abort` was set: shuts down every connection of the clients whose
// account holds it, so no call waits for a server any longer (not even the
// answer to QUIT as a connection closes) and none opens a new one.
void ftpStopTransfers(const std::atomic<bool>& abort);

// True when `path` can go onto the control connection (no CR, LF or NUL).
bool ftpPathAcceptable(const std::string& path);

// The names of an NLST answer: one a line (LF or CRLF), empty lines
// dropped, as the server sends them.
std::vector<std::string> parseFtpNameList(std::string_view bytes);

// The code and text of the last complete reply in `lines` (server reply
// lines as they came, CRLF-ended); {0, ""} when none. A multi-line reply
// ("230-..." ... "230 ...") gives its last line.
struct FtpReply {
    int code = 0;
    std::string text;
};
FtpReply parseFtpLastReply(std::string_view lines);

} // namespace velkor::platform
