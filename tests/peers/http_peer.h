// A small HTTP peer on 127.0.0.1 playing a LAN I/O board: answers GET
// requests from a table of pages, records every requested path, and can be
// told to accept connections but never answer (a hung board). Pages may be
// changed while it runs (the board's state changes), and a board that takes
// commands can answer every other path with an empty page.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velkor::testpeers {

class HttpPeer {
public:
    using Pages = std::map<std::string, std::string>; // path -> body

    explicit HttpPeer(Pages pages = {}, bool silent = false)
        : pages_(std::move(pages)), silent_(silent)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::jthread([this](std::stop_token st) { run(st); });
    }
    ~HttpPeer()
    {
        thread_.request_stop();
        if (thread_.joinable())
            thread_.join();
        for (int c : held_)
            ::close(c);
        ::close(fd_);
    }
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    int port() const { return port_; }

    // Sets or replaces one page.
    void setPage(const std::string& path, std::string body)
    {
        std::lock_guard lock(m_);
        pages_[path] = std::move(body);
    }
    // Paths without a page answer 200 with an empty body (true) or 404.
    void answerUnknown(bool ok)
    {
        std::lock_guard lock(m_);
        answerUnknown_ = ok;
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Every answer carries this status (200 by default; 500 plays a board
    // that refuses) and is sent this long after the request came.
    void setStatus(int code)
    {
        std::lock_guard lock(m_);
        status_ = code;
    }
    void setDelay(std::chrono::milliseconds d)
    {
        std::lock_guard lock(m_);
        delay_ = d;
    }

    // The request targets received ("/status.xml", "/leds.cgi?led=1").
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    void run(std::stop_token st)
    {
        while (!st.stop_requested()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            if (silent_) {
                held_.push_back(c); // never answered
                continue;
            }
            serve(c);
            ::close(c);
        }
    }

    void serve(int c)
    {
        std::string req;
        char buf[2048];
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            req.append(buf, static_cast<std::size_t>(n));
        }
        // "GET <target> HTTP/1.1"
        const auto sp1 = req.find(' ');
        const auto sp2 = req.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos)
            return;
        const std::string target = req.substr(sp1 + 1, sp2 - sp1 - 1);
        {
            std::lock_guard lock(m_);
            requests_.push_back(target);
        }
        std::string path = target.substr(0, target.find('?'));
        std::string answer;
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard lock(m_);
            delay = delay_;
        }
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        std::lock_guard lock(m_);
        if (status_ != 200)
            answer = "HTTP/1.1 " + std::to_string(status_) +
                     " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        else if (auto it = pages_.find(path); it != pages_.end())
            answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                     std::to_string(it->second.size()) + "\r\nConnection: close\r\n\r\n" + it->second;
        else if (answerUnknown_)
            answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        else
            answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        std::size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = ::send(c, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    std::map<std::string, std::string> pages_; // under m_
    bool answerUnknown_ = false;               // under m_
    int status_ = 200;                         // under m_
    std::chrono::milliseconds delay_{0};       // under m_
    bool silent_;
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> held_;
    mutable std::mutex m_;
    std::vector<std::string> requests_;
    std::jthread thread_;
};

} // namespace velkor::testpeers
