#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace velkor::platform {

namespace {

struct SpeedEntry {
    int baud;
    speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200},
    {230400, B230400},
};

bool speedCode(int baud, speed_t& code)
{
    for (const auto& e : kSpeeds) {
        if (e.baud == baud) {
            code = e.code;
            return true;
        }
    }
    return false;
}

using SteadyMs = std::chrono::steady_clock;

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyMs::now().time_since_epoch()).count();
}

void setError(SerialOpenError* error, std::string* why, SerialOpenError kind, std::string text)
{
    if (error)
        *error = kind;
    if (why)
        *why = std::move(text);
}

// poll() on one descriptor, restarted after signals with the time left.
int pollOne(int fd, short events, int timeoutMs, short& revents)
{
    const long long end = nowMs() + std::max(timeoutMs, 0);
    for (;;) {
        pollfd p{fd, events, 0};
        const long long left = std::max<long long>(end - nowMs(), 0);
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR)
            continue;
        revents = p.revents;
        return rc;
    }
}

} // namespace

bool serialSpeedSupported(int baud)
{
    speed_t code{};
    return speedCode(baud, code);
}

SerialPort::SerialPort(UniqueFd fd, std::filesystem::path path, int baud)
    : fd_(std::move(fd)), path_(std::move(path)), baud_(baud)
{
}

SerialPort::~SerialPort()
{
    if (fd_.open()) {
        // Give the port back as we found it for the next opener.
        ::ioctl(fd_.get(), TIOCNXCL);
        ::flock(fd_.get(), LOCK_UN);
    }
}

std::unique_ptr<SerialPort> SerialPort::open(const std::filesystem::path& device, int baud, SerialOpenError* error,
                                             std::string* why)
{
    setError(error, why, SerialOpenError::None, {});
    speed_t code{};
    if (!speedCode(baud, code)) {
        setError(error, why, SerialOpenError::BadSpeed, "unsupported speed " + std::to_string(baud));
        return nullptr;
    }

    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.open()) {
        const int e = errno;
        setError(error, why, e == ENOENT ? SerialOpenError::NotFound
                             : (e == EBUSY || e == EACCES) ? SerialOpenError::Busy
                                                           : SerialOpenError::Other,
                 device.string() + ": " + std::strerror(e));
        return nullptr;
    }

    // Checked on the open descriptor, so a name swapped after the caller's
    // checks cannot slip another kind of file in.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISCHR(st.st_mode) || ::isatty(fd.get()) != 1) {
        setError(error, why, SerialOpenError::NotATerminal, device.string() + ": not a serial device");
        return nullptr;
    }

    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        setError(error, why, SerialOpenError::Busy, device.string() + ": in use");
        return nullptr;
    }
    if (::ioctl(fd.get(), TIOCEXCL) != 0) {
        setError(error, why, SerialOpenError::Setup, device.string() + ": exclusive mode refused");
        return nullptr;
    }

    termios tio{};
    if (::tcgetattr(fd.get(), &tio) != 0) {
        setError(error, why, SerialOpenError::Setup, device.string() + ": " + std::strerror(errno));
        return nullptr;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, code) != 0 || ::cfsetospeed(&tio, code) != 0 ||
        ::tcsetattr(fd.get(), TCSANOW, &tio) != 0) {
        setError(error, why, SerialOpenError::Setup, device.string() + ": " + std::strerror(errno));
        return nullptr;
    }

    // DTR and RTS off. Pseudo-terminals have no modem lines and say so.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd.get(), TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
        setError(error, why, SerialOpenError::Setup, device.string() + ": " + std::strerror(errno));
        return nullptr;
    }
    ::tcflush(fd.get(), TCIOFLUSH);

    return std::unique_ptr<SerialPort>(new SerialPort(std::move(fd), device, baud));
}

SerialWait SerialPort::waitReadable(int ms)
{
    short rev = 0;
    const int rc = pollOne(fd_.get(), POLLIN, ms, rev);
    if (rc < 0)
        return SerialWait::Error;
    if (rc == 0)
        return SerialWait::Timeout;
    if (rev & (POLLHUP | POLLERR | POLLNVAL)) {
        // A hung-up terminal also reports POLLIN; only bytes still waiting
        // make it readable.
        int waiting = 0;
        if ((rev & POLLIN) && ::ioctl(fd_.get(), FIONREAD, &waiting) == 0 && waiting > 0)
            return SerialWait::Readable;
        return (rev & POLLHUP) ? SerialWait::Hangup : SerialWait::Error;
    }
    return (rev & POLLIN) ? SerialWait::Readable : SerialWait::Error;
}

std::size_t SerialPort::readAvailable(std::span<std::uint8_t> buf, SerialWait* state)
{
    if (state)
        *state = SerialWait::Timeout;
    if (buf.empty())
        return 0;
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buf.data(), buf.size());
        if (n > 0) {
            if (state)
                *state = SerialWait::Readable;
            return static_cast<std::size_t>(n);
        }
        if (n == 0) {
            // End of file on a terminal: the other side hung up.
            if (state)
                *state = SerialWait::Hangup;
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (state && errno != EAGAIN && errno != EWOULDBLOCK)
            *state = errno == EIO ? SerialWait::Hangup : SerialWait::Error;
        return 0;
    }
}

std::size_t SerialPort::read(std::span<std::uint8_t> buf, SerialReadTimeouts timeouts)
{
    std::size_t got = 0;
    const long long end = nowMs() + std::max(timeouts.totalMs, 0);
    // A port that hung up wakes poll at once: the read then waits out its
    // time instead of returning early into a caller's tight loop.
    auto failed = [&] {
        if (got == 0) {
            const long long left = end - nowMs();
            if (left > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(left));
        }
        return got;
    };
    while (got < buf.size()) {
        const long long left = end - nowMs();
        if (left <= 0)
            break;
        const long long wait = got == 0 ? left : std::min<long long>(left, std::max(timeouts.intervalMs, 0));
        const SerialWait w = waitReadable(static_cast<int>(wait));
        if (w == SerialWait::Timeout)
            break;
        if (w != SerialWait::Readable)
            return failed();
        SerialWait state{};
        const std::size_t n = readAvailable(buf.subspan(got), &state);
        if (state == SerialWait::Hangup || state == SerialWait::Error)
            return failed();
        got += n;
    }
    return got;
}

std::size_t SerialPort::write(std::span<const std::uint8_t> data, int timeoutMs, bool drain)
{
    std::size_t done = 0;
    const long long start = nowMs();
    long long end = start + std::max(timeoutMs, 0);
    while (done < data.size()) {
        const ssize_t n = ::write(fd_.get(), data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const long long left = end - nowMs();
            if (left <= 0)
                break;
            short rev = 0;
            if (pollOne(fd_.get(), POLLOUT, static_cast<int>(left), rev) <= 0 || !(rev & POLLOUT))
                break;
            continue;
        }
        break; // the port failed
    }

    // Wait until the bytes have gone out, for at most the time they need on
    // the wire (10 bits a byte) on top of the time-out.
    if (drain && done > 0 && baud_ > 0) {
        end += static_cast<long long>(done) * 10 * 1000 / baud_ + 1;
        for (;;) {
            int queued = 0;
            if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0 || queued <= 0)
                break;
            if (nowMs() >= end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return done;
}

void SerialPort::flush(Queue which)
{
    const int q = which == Queue::Input ? TCIFLUSH : which == Queue::Output ? TCOFLUSH : TCIOFLUSH;
    ::tcflush(fd_.get(), q);
}

} // namespace velkor::platform
