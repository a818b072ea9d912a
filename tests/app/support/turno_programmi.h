// Only one edition program may run on a machine at a time (a second copy
// ends at once), and ctest runs test programs side by side. The tests that
// start edition programs take this turn first: an exclusive lock on one
// file in the temporary folder, held for the whole test and released when
// the object goes (or the test process ends).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace velkor::test {

class TurnoProgrammi {
public:
    TurnoProgrammi()
    {
        const std::string f = (std::filesystem::temp_directory_path() / "velkor_programmi_in_prova.lock").string();
        fd_ = ::open(f.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0) {
            }
    }
    ~TurnoProgrammi()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TurnoProgrammi(const TurnoProgrammi&) = delete;
    TurnoProgrammi& operator=(const TurnoProgrammi&) = delete;

private:
    int fd_ = -1;
};

} // namespace velkor::test
