#include "platform/file_system.h"
#include "platform/unique_fd.h"

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkor::platform {

namespace fs = std::filesystem;

namespace {

std::mutex hookMutex;
std::function<void(const fs::path&)> beforeRenameHook;

std::atomic<unsigned> tmpCounter{0};

// Names of temporary files are built from the target's name; keep them under
// the 255-byte limit of a name even for very long targets.
constexpr std::size_t maxNameInTmp = 200;
// After a power cut a stale temporary file may carry the name a new process
// with the same pid would pick; try further counters instead of failing.
constexpr int maxTmpAttempts = 100;
// A streamed write hands what it has written to the disk every this many
// bytes.
constexpr std::uint64_t streamWritebackBytes = std::uint64_t{8} << 20;

std::string errnoText(int err)
{
    return std::system_category().message(err); // thread-safe, unlike strerror
}

void setError(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
}

bool writeAll(int fd, std::string_view bytes, int& err)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFolder(const fs::path& folder, int& err)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        err = errno;
        return false;
    }
    // Some file systems cannot sync a folder and say so with EINVAL; there is
    // nothing more we could do there.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        err = errno;
        return false;
    }
    return true;
}

// Writes the content into the open temporary file; false with errno-style
// code in err, or with err 0 when the producer gave up.
using WriteBody = std::function<bool(int fd, int& err)>;

bool writeAtomic(const fs::path& path, const WriteBody& body, const mode_t* explicitMode,
                 std::string* error)
{
    const fs::path fileName = path.filename();
    if (fileName.empty() || fileName == "." || fileName == "..") {
        setError(error, "not a file name: \"" + path.string() + "\"");
        return false;
    }
    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";

    mode_t mode = 0644;
    if (explicitMode != nullptr) {
        mode = *explicitMode & 07777;
    } else {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else if (errno != ENOENT) {
            // Without the old permissions we could widen a private file.
            setError(error, "cannot read the permissions of " + path.string() + ": " +
                                errnoText(errno));
            return false;
        }
    }

    std::string tmpBase = "." + fileName.string().substr(0, maxNameInTmp) + ".tmp." +
                          std::to_string(::getpid()) + ".";
    fs::path tmp;
    UniqueFd fd;
    for (int attempt = 0; attempt < maxTmpAttempts && fd.get() < 0; ++attempt) {
        tmp = folder / (tmpBase + std::to_string(tmpCounter.fetch_add(1)));
        // Private while it is written: it may hold a secret before fchmod.
        fd.reset(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0 && errno != EEXIST) {
            setError(error, "cannot create a temporary file in " + folder.string() + ": " +
                                errnoText(errno));
            return false;
        }
    }
    if (fd.get() < 0) {
        setError(error, "cannot create a temporary file in " + folder.string() +
                            ": every name is taken");
        return false;
    }

    auto fail = [&](const char* what, int err) {
        fd.reset();
        ::unlink(tmp.c_str());
        setError(error, std::string(what) + " " + path.string() + ": " + errnoText(err));
        return false;
    };

    int err = 0;
    if (!body(fd.get(), err)) {
        if (err != 0)
            return fail("cannot write", err);
        fd.reset();
        ::unlink(tmp.c_str());
        setError(error, "gave up writing " + path.string());
        return false;
    }
    if (::fchmod(fd.get(), mode) != 0)
        return fail("cannot set the permissions of", errno);
    if (::fsync(fd.get()) != 0)
        return fail("cannot sync", errno);
    if (fd.close() != 0)
        return fail("cannot close", errno);

    std::function<void(const fs::path&)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = beforeRenameHook;
    }
    if (hook)
        hook(tmp);

    if (::rename(tmp.c_str(), path.c_str()) != 0)
        return fail("cannot replace", errno);

    if (!syncFolder(folder, err)) {
        setError(error, "replaced " + path.string() + " but could not sync its folder: " +
                            errnoText(err));
        return false;
    }
    return true;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool writeFileAtomic(const fs::path& path, std::string_view bytes, std::string* error)
{
    return writeAtomic(path, [bytes](int fd, int& err) { return writeAll(fd, bytes, err); }, nullptr, error);
}

bool writeFileAtomic(const fs::path& path, std::string_view bytes, fs::perms mode,
                     std::string* error)
{
    const auto bits = static_cast<mode_t>(mode & fs::perms::mask);
    return writeAtomic(path, [bytes](int fd, int& err) { return writeAll(fd, bytes, err); }, &bits, error);
}

bool writeFileAtomicStreamed(const fs::path& path, const std::function<bool(const ByteSink& write)>& produce,
                             std::string* error)
{
    return writeAtomic(
        path,
        [&produce](int fd, int& err) {
            std::uint64_t written = 0;
            std::uint64_t started = 0;
            const ByteSink write = [fd, &err, &written, &started](std::string_view bytes) {
                if (err != 0 || !writeAll(fd, bytes, err))
                    return false;
                written += bytes.size();
#ifdef __linux__
                // A big file goes to the disk while the rest is produced, so
                // the sync at the end waits for the last stretch only. Only a
                // start: the sync still decides, and reports any failure.
                if (written - started >= streamWritebackBytes) {
                    ::sync_file_range(fd, static_cast<off_t>(started), static_cast<off_t>(written - started),
                                      SYNC_FILE_RANGE_WRITE);
                    started = written;
                }
#endif
                return true;
            };
            return produce(write) && err == 0;
        },
        nullptr, error);
}

bool isAtomicWriteTemporary(std::string_view name)
{
    // "." + target + ".tmp." + pid + "." + counter
    if (name.size() < 2 || name.front() != '.')
        return false;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return false;
    auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(name.substr(dot + 1)))
        return false;
    const std::size_t pidDot = name.rfind('.', dot - 1);
    if (pidDot == std::string_view::npos || !digits(name.substr(pidDot + 1, dot - pidDot - 1)))
        return false;
    constexpr std::string_view tag = ".tmp";
    return pidDot >= 1 + tag.size() + 1 && name.substr(pidDot - tag.size(), tag.size()) == tag;
}

std::size_t removeAtomicWriteTemporaries(const fs::path& folder, const std::function<bool(std::string_view target)>& ours)
{
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isAtomicWriteTemporary(name) || !it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        const std::size_t counterDot = name.rfind('.');
        const std::size_t pidDot = name.rfind('.', counterDot - 1);
        const std::string_view target = std::string_view(name).substr(1, pidDot - 1 - 4);
        // A write of this very process may be under way.
        const std::string_view pid = std::string_view(name).substr(pidDot + 1, counterDot - pidDot - 1);
        if (pid == std::to_string(::getpid()))
            continue;
        if (ours(target))
            stale.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const fs::path& p : stale)
        if (fs::remove(p, ec))
            ++removed;
    return removed;
}

std::optional<std::string> readFileBytes(const fs::path& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;

    std::string content;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        content.reserve(static_cast<std::size_t>(st.st_size));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return content;
}

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string safeBaseName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    const std::size_t a = out.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    out = out.substr(a, out.find_last_not_of(' ') - a + 1);
    return isPlainFileName(out) ? out : std::string();
}

std::optional<fs::path> findFileIgnoringCase(const fs::path& folder, std::string_view name)
{
    if (!isPlainFileName(name))
        return std::nullopt;

    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;

    std::optional<fs::path> best;
    std::string bestName;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry == name)
            return it->path();
        if (equalsIgnoringAsciiCase(entry, name) && (!best || entry < bestName)) {
            best = it->path();
            bestName = entry;
        }
    }
    // A listing cut short by an error might have missed the exact match.
    if (ec)
        return std::nullopt;
    return best;
}

std::optional<fs::path> resolvePathIgnoringCase(const fs::path& base, std::string_view relative)
{
    if (relative.empty() || relative.front() == '/' || relative.front() == '\\')
        return std::nullopt;
    // "C:\..." is absolute where these paths come from.
    const char first = asciiLower(relative.front());
    if (relative.size() >= 2 && first >= 'a' && first <= 'z' && relative[1] == ':')
        return std::nullopt;

    fs::path current = base;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find_first_of("/\\", start);
        const std::string_view component =
            relative.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                 : end - start);
        std::optional<fs::path> found = findFileIgnoringCase(current, component);
        if (!found)
            return std::nullopt;
        current = std::move(*found);
        if (end == std::string_view::npos)
            return current;
        start = end + 1;
    }
}

std::string toNativeSeparators(std::string_view path)
{
    std::string out(path);
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

namespace testing_hooks {

void setBeforeRenameHook(std::function<void(const fs::path& tmp)> hook)
{
    std::lock_guard lock(hookMutex);
    beforeRenameHook = std::move(hook);
}

} // namespace testing_hooks

} // namespace velkor::platform
