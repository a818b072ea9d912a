#include "platform/ftp_client.h"

#include <curl/curl.h>

#include "platform/curl_global.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace velkor::platform {

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> partCounter{0};

struct ListSink {
    std::string bytes;
    std::uint64_t limit = 0;
    bool tooLong = false;
};

std::size_t onList(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<ListSink*>(user);
    const std::size_t n = size * count;
    if (sink->bytes.size() + n > sink->limit) {
        sink->tooLong = true;
        return 0;
    }
    sink->bytes.append(data, n);
    return n;
}

// An upload's source; notes whether the control connection speaks TLS
// (asked while the connection is the transfer's).
struct UploadSource {
    FILE* f = nullptr;
    CURL* c = nullptr;
    bool asked = false;
    bool tls = false;
};

std::size_t onUpload(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* src = static_cast<UploadSource*>(user);
    if (!src->asked) {
        src->asked = true;
        curl_tlssessioninfo* tls = nullptr;
        src->tls = curl_easy_getinfo(src->c, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls != nullptr &&
                   tls->backend != CURLSSLBACKEND_NONE && tls->internals != nullptr;
    }
    const std::size_t n = std::fread(buffer, size, count, src->f);
    if (n == 0 && std::ferror(src->f))
        return CURL_READFUNC_ABORT;
    return n;
}

struct FileSink {
    int fd = -1;
    bool failed = false;
};

std::size_t onFile(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<FileSink*>(user);
    std::size_t left = size * count;
    const char* p = data;
    while (left > 0) {
        const ssize_t n = ::write(sink->fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->failed = true;
            return 0;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return size * count;
}

// The server's reply lines of one call, kept to say why it failed.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* lines = static_cast<std::string*>(user);
    const std::size_t n = size * count;
    // The last few kilobytes are enough for the last reply.
    if (lines->size() > 8192)
        lines->erase(0, lines->size() - 4096);
    lines->append(data, n);
    return n;
}

std::size_t onDiscard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort != nullptr && abort->load() ? 1 : 0;
}

// The open sockets of the clients with a stop flag, by flag: a stop shuts
// them down, so whatever libcurl waits for on them (a reply, room to send,
// the answer to QUIT as the connection is closed) ends at once. A socket
// leaves the table before it is closed, under the same lock, so a stop
// never touches a descriptor number handed out again.
std::mutex socketsM;
std::multimap<const std::atomic<bool>*, curl_socket_t> sockets;

curl_socket_t onOpenSocket(void* user, curlsocktype, curl_sockaddr* a)
{
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    std::lock_guard l(socketsM);
    if (abort->load())
        return CURL_SOCKET_BAD;
    const curl_socket_t s = ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
    if (s != CURL_SOCKET_BAD)
        sockets.emplace(abort, s);
    return s;
}

int onCloseSocket(void* user, curl_socket_t s)
{
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    {
        std::lock_guard l(socketsM);
        auto [from, to] = sockets.equal_range(abort);
        for (auto it = from; it != to; ++it)
            if (it->second == s) {
                sockets.erase(it);
                break;
            }
    }
    return ::close(s);
}

// "/a b/c.VKW" -> "%2Fa%20b/c.VKW": every component escaped, the leading
// "/" kept as an absolute path (libcurl otherwise starts at the login folder).
std::string urlPath(CURL* c, const std::string& path)
{
    std::string out;
    std::size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        out = "%2F";
        start = 1;
    }
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        const bool last = end == std::string::npos;
        if (last)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty()) {
            char* e = curl_easy_escape(c, part.c_str(), static_cast<int>(part.size()));
            if (e != nullptr) {
                out += e;
                curl_free(e);
            }
        }
        if (!last)
            out += '/';
        start = end + 1;
    }
    return out;
}

} // namespace

void ftpStopTransfers(const std::atomic<bool>& abort)
{
    std::lock_guard l(socketsM);
    if (!abort.load())
        return;
    auto [from, to] = sockets.equal_range(&abort);
    for (auto it = from; it != to; ++it)
        ::shutdown(it->second, SHUT_RDWR);
}

bool ftpPathAcceptable(const std::string& path)
{
    return path.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::vector<std::string> parseFtpNameList(std::string_view bytes)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string name(bytes.substr(start, end - start));
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        if (!name.empty())
            out.push_back(std::move(name));
        start = end + 1;
    }
    return out;
}

FtpReply parseFtpLastReply(std::string_view lines)
{
    FtpReply r;
    for (const std::string& line : parseFtpNameList(lines)) {
        // "NNN text" ends a reply; "NNN-text" and other lines continue one.
        if (line.size() < 3 || line[0] < '1' || line[0] > '5' || line[1] < '0' || line[1] > '9' || line[2] < '0' ||
            line[2] > '9' || (line.size() > 3 && line[3] != ' '))
            continue;
        r.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        r.text = line;
        // No control characters in a text that goes into logs.
        for (char& c : r.text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = ' ';
        if (r.text.size() > 300)
            r.text.resize(300);
    }
    return r;
}

struct FtpClient::Handle {
    CURL* c = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    std::string replies;
    ~Handle()
    {
        if (c != nullptr)
            curl_easy_cleanup(c);
    }
};

FtpClient::FtpClient(FtpAccount account) : account_(std::move(account)), h_(std::make_unique<Handle>())
{
    curlGlobalInit();
    h_->c = curl_easy_init();
}

FtpClient::~FtpClient() = default;

void FtpClient::setAccount(FtpAccount account)
{
    account_ = std::move(account);
    disconnect();
}

void FtpClient::disconnect()
{
    // A fresh handle closes the old control connection.
    h_ = std::make_unique<Handle>();
    h_->c = curl_easy_init();
}

bool FtpClient::prepare(const std::string& path, bool folder)
{
    error_.clear();
    replyCode_ = 0;
    reply_.clear();
    if (account_.abort != nullptr && account_.abort->load()) {
        error_ = "stopped";
        return false;
    }
    if (h_->c == nullptr) {
        error_ = "no FTP handle";
        return false;
    }
    if (account_.host.empty()) {
        error_ = "no server";
        return false;
    }
    if (!ftpPathAcceptable(path) || account_.host.find_first_of("/@?#[] \r\n") != std::string::npos) {
        error_ = "path not acceptable";
        return false;
    }
    CURL* c = h_->c;
    // Options of the previous call go; the connection cache stays.
    curl_easy_reset(c);
    std::string p = path;
    if (folder && (p.empty() || p.back() != '/'))
        p += '/';
    const std::string url =
        "ftp://" + account_.host + ":" + std::to_string(account_.port) + "/" + urlPath(c, p);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_USERNAME, account_.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, account_.password.c_str());
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     account_.tls == FtpTls::Required ? static_cast<long>(CURLUSESSL_ALL)
                                                      : static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account_.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, account_.caFile.c_str());
    // Passive (EPSV, then PASV); the data connection goes to the control
    // connection's address whatever the answer names.
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(account_.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(std::max<long long>(1, (account_.stallTimeout.count() + 999) / 1000)));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<long long>(1, (account_.stallTimeout.count() + 999) / 1000)));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, h_->errbuf);
    h_->errbuf[0] = '\0';
    h_->replies.clear();
    // Nothing of a call without a body goes to stdout (SIZE's headers).
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onDiscard);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &h_->replies);
    if (account_.abort != nullptr) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, account_.abort);
        curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
        curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, account_.abort);
        curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
        curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, account_.abort);
    }
    return true;
}

void FtpClient::failed(int curlCode)
{
    const auto rc = static_cast<CURLcode>(curlCode);
    // Stopped: whatever broke off first (the callback, or a connection
    // shut down under the call), the call ends as stopped.
    if (rc == CURLE_ABORTED_BY_CALLBACK || (account_.abort != nullptr && account_.abort->load())) {
        error_ = "stopped";
        disconnect(); // a transfer cut off: the connection goes with it
        return;
    }
    std::string why = h_->errbuf[0] != '\0' ? h_->errbuf : curl_easy_strerror(rc);
    const FtpReply r = parseFtpLastReply(h_->replies);
    long code = 0;
    curl_easy_getinfo(h_->c, CURLINFO_RESPONSE_CODE, &code);
    // The reply that ended the call: a failing one when there was one.
    if (code >= 400 || r.code >= 400) {
        replyCode_ = r.code >= 400 ? r.code : static_cast<int>(code);
        reply_ = r.code >= 400 ? r.text : std::to_string(code);
    }
    error_ = reply_.empty() ? why : reply_ + " (" + why + ")";
    // Never the password, whatever a server or libcurl echoes.
    if (!account_.password.empty())
        for (std::size_t p = 0; (p = error_.find(account_.password, p)) != std::string::npos;)
            error_.replace(p, account_.password.size(), "***");
}

bool FtpClient::perform()
{
    const CURLcode rc = curl_easy_perform(h_->c);
    if (rc == CURLE_OK)
        return true;
    failed(static_cast<int>(rc));
    return false;
}

namespace {

// The servers (host:port) whose data connections fail over TLS 1.3 even
// with the session resumed: TLS 1.2 from then on, for the process's life.
std::mutex cappedM;
std::set<std::string> capped;

std::string serverKey(const FtpAccount& a)
{
    return a.host + ":" + std::to_string(a.port);
}

bool tls12Only(const FtpAccount& a)
{
    std::lock_guard l(cappedM);
    return capped.count(serverKey(a)) != 0;
}

} // namespace

bool FtpClient::performData(const std::string& path, bool folder, const std::function<bool()>& setup)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The TLS session's ticket was spent by an upload: fresh ones come
        // with a new control connection.
        if (freshTlsNeeded_) {
            disconnect();
            freshTlsNeeded_ = false;
        }
        if (!prepare(path, folder) || !setup())
            return false;
        if (tls12Only(account_))
            curl_easy_setopt(h_->c, CURLOPT_SSLVERSION,
                             static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        if (perform())
            return true;
        // Refused (425, 522) or cut off (426) data connection: once more on
        // a new control connection; failing again, once more with TLS 1.2
        // (vsftpd 3.0.3 breaks off TLS 1.3 uploads whatever the session).
        const bool refused = replyCode_ == 425 || replyCode_ == 426 || replyCode_ == 522;
        if (!refused || attempt == 2 || (attempt == 1 && tls12Only(account_)))
            return false;
        if (attempt == 1) {
            std::lock_guard l(cappedM);
            capped.insert(serverKey(account_));
        }
        freshTlsNeeded_ = true;
    }
    return false;
}

bool FtpClient::connect()
{
    // The login folder, without a transfer: connects and logs in, or
    // reuses the open connection.
    if (!prepare("", false))
        return false;
    curl_easy_setopt(h_->c, CURLOPT_NOBODY, 1L);
    return perform();
}

bool FtpClient::listNames(const std::string& folder, std::vector<std::string>& names)
{
    ListSink sink;
    sink.limit = account_.maxListBytes;
    const bool ok = performData(folder, true, [&] {
        sink.bytes.clear();
        sink.tooLong = false;
        curl_easy_setopt(h_->c, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(h_->c, CURLOPT_WRITEFUNCTION, onList);
        curl_easy_setopt(h_->c, CURLOPT_WRITEDATA, &sink);
        return true;
    });
    if (!ok) {
        if (sink.tooLong)
            error_ = "name list too long";
        return false;
    }
    names = parseFtpNameList(sink.bytes);
    return true;
}

bool FtpClient::download(const std::string& remote, const fs::path& local, bool replace)
{
    if (!prepare(remote, false))
        return false;
    const fs::path name = local.filename();
    if (name.empty() || name == "." || name == "..") {
        error_ = "not a file name";
        return false;
    }
    fs::path folder = local.parent_path();
    if (folder.empty())
        folder = ".";
    fs::path part;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        part = folder / ("." + name.string().substr(0, 200) + ".part." + std::to_string(::getpid()) + "." +
                         std::to_string(partCounter.fetch_add(1)));
        fd.reset(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (fd.get() < 0 && errno != EEXIST)
            break;
    }
    if (fd.get() < 0) {
        error_ = "cannot create a temporary file in " + folder.string();
        return false;
    }
    FileSink sink;
    sink.fd = fd.get();
    bool ok = performData(remote, false, [&] {
        // A second try starts the file again.
        sink.failed = false;
        if (::ftruncate(fd.get(), 0) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
            error_ = "cannot write " + part.string();
            return false;
        }
        curl_easy_setopt(h_->c, CURLOPT_WRITEFUNCTION, onFile);
        curl_easy_setopt(h_->c, CURLOPT_WRITEDATA, &sink);
        return true;
    });
    if (!ok && sink.failed)
        error_ = "cannot write " + part.string();
    if (ok && ::fsync(fd.get()) != 0) {
        error_ = "cannot sync " + part.string();
        ok = false;
    }
    fd.reset();
    if (ok) {
        if (replace) {
            ok = ::rename(part.c_str(), local.c_str()) == 0;
        } else {
            // A hard link fails when the name is taken: never replaces.
            ok = ::link(part.c_str(), local.c_str()) == 0;
        }
        if (!ok)
            error_ = "cannot move the file to " + local.string() + ": " +
                     std::system_category().message(errno);
    }
    ::unlink(part.c_str());
    if (ok) {
        UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            ::fsync(dir.get());
    }
    return ok;
}

bool FtpClient::upload(const fs::path& local, const std::string& remote)
{
    if (!prepare(remote, false))
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(local.c_str(), "rb"), std::fclose);
    if (!f) {
        error_ = "cannot open " + local.string();
        return false;
    }
    struct stat st {};
    if (::fstat(::fileno(f.get()), &st) != 0) {
        error_ = "cannot read " + local.string();
        return false;
    }
    UploadSource src;
    src.f = f.get();
    const bool ok = performData(remote, false, [&] {
        std::rewind(f.get());
        src.c = h_->c;
        src.asked = false;
        curl_easy_setopt(h_->c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h_->c, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(h_->c, CURLOPT_READDATA, &src);
        curl_easy_setopt(h_->c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
        return true;
    });
    // Over TLS the upload spent the session's ticket (see the header).
    if (src.tls)
        freshTlsNeeded_ = true;
    return ok;
}

bool FtpClient::size(const std::string& remote, std::uint64_t& bytes)
{
    if (!prepare(remote, false))
        return false;
    curl_easy_setopt(h_->c, CURLOPT_NOBODY, 1L);
    if (!perform())
        return false;
    curl_off_t n = -1;
    if (curl_easy_getinfo(h_->c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n) != CURLE_OK || n < 0) {
        error_ = "the server did not tell the size of " + remote;
        return false;
    }
    bytes = static_cast<std::uint64_t>(n);
    return true;
}

bool FtpClient::commands(const std::vector<std::string>& cmds)
{
    for (const std::string& c : cmds)
        if (!ftpPathAcceptable(c)) {
            error_ = "path not acceptable";
            return false;
        }
    if (!prepare("", false))
        return false;
    curl_slist* list = nullptr;
    for (const std::string& c : cmds)
        list = curl_slist_append(list, c.c_str());
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> hold(list, curl_slist_free_all);
    curl_easy_setopt(h_->c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h_->c, CURLOPT_QUOTE, list);
    const bool ok = perform();
    // The list dies here: the handle must not keep pointing at it.
    curl_easy_setopt(h_->c, CURLOPT_QUOTE, nullptr);
    return ok;
}

bool FtpClient::makeFolder(const std::string& folder)
{
    return commands({"MKD " + folder});
}

bool FtpClient::removeFolder(const std::string& folder)
{
    return commands({"RMD " + folder});
}

bool FtpClient::deleteFile(const std::string& file)
{
    return commands({"DELE " + file});
}

bool FtpClient::rename(const std::string& from, const std::string& to)
{
    return commands({"RNFR " + from, "RNTO " + to});
}

} // namespace velkor::platform
