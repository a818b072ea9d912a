// One open serial port over termios and poll.
//
// Receivers and implement devices expect the port timing the terminal has
// always used: a read ends 80 ms after it started, or 10 ms after the last
// byte once data has come; a write is bounded by a few milliseconds per
// command. VTIME counts in tenths of a second, so the timing is done here
// with poll() on a non-blocking descriptor.
//
// Opening is exclusive twice over: TIOCEXCL keeps other programs out (but
// not root), flock() keeps out a second opener of ours and any other program
// that takes the same lock, root included. The path must already be a
// permitted device path (PortResolver); open() checks once more that what it
// got is a character device and a terminal before it changes any setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/unique_fd.h"

namespace velkor::platform {

// Speeds a port can be opened with: 1200 to 230400 baud.
bool serialSpeedSupported(int baud);

struct SerialReadTimeouts {
    int totalMs = 80;    // the whole read, from its start
    int intervalMs = 10; // silence after data that ends the read
};

enum class SerialWait {
    Readable, // bytes are waiting
    Timeout,  // nothing came in time
    Hangup,   // the other side is gone (device unplugged, pty peer closed)
    Error,
};

enum class SerialOpenError {
    None,
    NotFound,     // no such file
    Busy,         // another user holds the port
    NotATerminal, // not a character device that is a terminal
    BadSpeed,     // speed outside the supported table
    Setup,        // the driver refused the settings
    Other,
};

class SerialPort {
public:
    // Opens `device` with 8 data bits, no parity, one stop bit, raw, no flow
    // control, DTR and RTS off, both queues emptied. nullptr on failure, with
    // the kind in *error and a text in *why when given.
    static std::unique_ptr<SerialPort> open(const std::filesystem::path& device, int baud,
                                            SerialOpenError* error = nullptr, std::string* why = nullptr);

    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    int fd() const { return fd_.get(); }
    int speed() const { return baud_; }
    const std::filesystem::path& path() const { return path_; }

    // One bounded read into `buf`: waits up to totalMs for the first byte;
    // after data has come, returns after intervalMs of silence, when `buf`
    // is full, or when totalMs from the start have passed. The number of
    // bytes read (0: nothing, or the port failed).
    std::size_t read(std::span<std::uint8_t> buf, SerialReadTimeouts timeouts = {});

    // What is waiting now, without waiting: the number of bytes read, 0 when
    // nothing was there. Hangup or Error in *state when the port failed.
    std::size_t readAvailable(std::span<std::uint8_t> buf, SerialWait* state = nullptr);

    // Waits up to `ms` for bytes.
    SerialWait waitReadable(int ms);

    // Writes `data` within `timeoutMs` (a full output queue is waited for up
    // to then). With `drain`, it also returns only when the bytes have left
    // the output queue, or when the time the bytes need on the wire at the
    // port's speed has passed on top of the time-out. The count the driver
    // accepted (less than data.size() only when the time ran out or the
    // port failed).
    std::size_t write(std::span<const std::uint8_t> data, int timeoutMs, bool drain = true);

    // Throws away what is waiting to be read (input), to be sent (output) or
    // both.
    enum class Queue { Input, Output, Both };
    void flush(Queue which);

private:
    SerialPort(UniqueFd fd, std::filesystem::path path, int baud);

    UniqueFd fd_;
    std::filesystem::path path_;
    int baud_;
};

} // namespace velkor::platform
