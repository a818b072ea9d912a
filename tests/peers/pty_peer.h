// Test peers on pseudo-terminal pairs: the code under test opens the slave
// side by its path (/dev/pts/<n>) like any serial device; the test holds the
// master side and plays the receiver or board.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velkor::testpeers {

using PeerClock = std::chrono::steady_clock;

// A pseudo-terminal pair. The slave side is closed at once (the code under
// test opens it by name); the master stays open for the life of the pair.
class PtyPair {
public:
    PtyPair()
    {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        // Raw on both sides, so bytes pass unchanged.
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
        ::close(slave);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        master_ = master;
        slavePath_ = name;
    }
    ~PtyPair()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // Writes all of `data` to the master side (the slave's input).
    bool send(std::string_view data) const
    {
        std::size_t done = 0;
        const auto end = PeerClock::now() + std::chrono::seconds(2);
        while (done < data.size()) {
            const ssize_t n = ::write(master_, data.data() + done, data.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
                return false;
            if (PeerClock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Reads what the slave side wrote, waiting up to `ms`.
    std::string receive(int ms) const
    {
        std::string out;
        const auto end = PeerClock::now() + std::chrono::milliseconds(ms);
        while (PeerClock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, 5);
            char buf[1024];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                out.append(buf, static_cast<std::size_t>(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return out;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

// A line that reached the peer, with the time its line end arrived.
struct ReceivedLine {
    std::string text; // without CR LF
    PeerClock::time_point at;
};

// Plays a receiver on the master side of a pair: a thread records every
// byte and every line that the code under test sends, and calls `onLine`
// for each (on the peer's thread). The master side survives the slave being
// closed and opened again: reads then fail with EIO for a while, and the
// peer just keeps polling.
class ReceiverPeer {
public:
    explicit ReceiverPeer(const PtyPair& pty, std::function<void(const ReceivedLine&)> onLine = {})
        : pty_(pty), onLine_(std::move(onLine)), thread_([this](std::stop_token st) { run(st); })
    {
    }
    ~ReceiverPeer() { stop(); }

    void stop()
    {
        thread_.request_stop();
        if (thread_.joinable())
            thread_.join();
    }

    std::string bytes() const
    {
        std::lock_guard lock(m_);
        return bytes_;
    }
    std::vector<ReceivedLine> lines() const
    {
        std::lock_guard lock(m_);
        return lines_;
    }
    // Waits until `pred(lines)` holds, up to `timeout`; the last answer.
    bool waitFor(const std::function<bool(const std::vector<ReceivedLine>&)>& pred,
                 std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, timeout, [&] { return pred(lines_); });
    }
    // Times the slave side was found closed (EIO on the master) after it
    // had sent data.
    int hangups() const { return hangups_.load(); }

private:
    void run(std::stop_token st)
    {
        std::string partial;
        bool closed = true; // no slave is open before the code under test opens it
        while (!st.stop_requested()) {
            pollfd p{pty_.master(), POLLIN, 0};
            ::poll(&p, 1, 5);
            char buf[1024];
            const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno == EIO) {
                    if (!closed)
                        hangups_.fetch_add(1);
                    closed = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            closed = false;
            const auto now = PeerClock::now();
            std::vector<ReceivedLine> done;
            {
                std::lock_guard lock(m_);
                bytes_.append(buf, static_cast<std::size_t>(n));
                for (ssize_t i = 0; i < n; ++i) {
                    const char c = buf[i];
                    if (c == '\n') {
                        if (!partial.empty() && partial.back() == '\r')
                            partial.pop_back();
                        lines_.push_back({partial, now});
                        done.push_back(lines_.back());
                        partial.clear();
                    } else {
                        partial.push_back(c);
                    }
                }
            }
            cv_.notify_all();
            if (onLine_)
                for (const auto& l : done)
                    onLine_(l);
        }
    }

    const PtyPair& pty_;
    std::function<void(const ReceivedLine&)> onLine_;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::string bytes_;
    std::vector<ReceivedLine> lines_;
    std::atomic<int> hangups_{0};
    std::jthread thread_;
};

} // namespace velkor::testpeers
