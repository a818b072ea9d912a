// labels: serial
// Stored port names to device paths: the alias table, the ":" the old
// system wrote after names, and the allow-list that keeps a name from a
// downloaded file away from anything that is not a serial device.
#include "platform/port_resolver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "peers/pty_peer.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("velkor_resolver_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(PortResolver, NormalisedNames)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"COM4:", "COM4"},
        {"COM4", "COM4"},
        {"  com12: ", "com12"},
        {"CO:M4", "COM4"},
        {"", ""},
        {":", ""},
        {"/dev/ttyUSB0:", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-a:b-if00", "/dev/serial/by-id/usb-a:b-if00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizePortName(c.in), c.out) << '"' << c.in << '"';
}

TEST(PortResolver, DeviceNodeForms)
{
    for (const char* ok : {"/dev/ttyS0", "/dev/ttyUSB12", "/dev/ttyACM3", "/dev/ttyAMA0", "/dev/rfcomm1", "/dev/pts/7"})
        EXPECT_TRUE(PortResolver::isSerialDeviceNode(ok)) << ok;
    for (const char* no : {"/dev/null", "/dev/sda", "/dev/ttyS", "/dev/ttyUSBx", "/dev/tty", "/dev/pts/ptmx",
                           "/dev/mem", "/etc/passwd", "/dev/serial/by-id/x", "/tmp/ttyS0", "/dev/ttyS0/x"})
        EXPECT_FALSE(PortResolver::isSerialDeviceNode(no)) << no;
}

TEST(PortResolver, AliasesLeadToTheirDevice)
{
    testpeers::PtyPair pty;
    PortResolver r(PortResolverConfig{{{"COM3", pty.slavePath()}}, {}});
    const auto real = fs::canonical(pty.slavePath());
    for (const char* name : {"COM3", "com3", "COM3:", " COM3 "}) {
        auto p = r.resolve(name);
        ASSERT_TRUE(p.has_value()) << name;
        EXPECT_EQ(*p, real);
    }
    std::string why;
    EXPECT_FALSE(r.resolve("COM4", &why).has_value()) << "no implicit COMn mapping";
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(r.resolve("").has_value());
}

TEST(PortResolver, APathNameIsTakenAsItStandsWhenItIsASerialDevice)
{
    testpeers::PtyPair pty;
    PortResolver r;
    EXPECT_EQ(r.resolve(pty.slavePath()), fs::canonical(pty.slavePath()));
    EXPECT_EQ(r.resolve(pty.slavePath() + ":"), fs::canonical(pty.slavePath()));
}

TEST(PortResolver, NamesFromFilesNeverOpenOtherPaths)
{
    TempDir dir;
    const fs::path links = dir.path() / "links";
    const fs::path other = dir.path() / "other";
    fs::create_directories(links);
    fs::create_directories(other);
    testpeers::PtyPair pty;
    fs::create_symlink(pty.slavePath(), links / "ttyBLE");
    fs::create_symlink("/etc/passwd", links / "evil");
    fs::create_symlink("/dev/null", links / "null");
    fs::create_symlink(pty.slavePath(), other / "ttyGPS");

    PortResolver r(PortResolverConfig{{{"COM1", "/etc/passwd"},
                                       {"COM2", "/dev/null"},
                                       {"COM3", (links / "ttyBLE").string()},
                                       {"COM5", (links / "evil").string()},
                                       {"COM6", (other / "ttyGPS").string()},
                                       {"COM7", "/dev/pts/../pts/0"},
                                       {"COM8", "dev/ttyS0"}},
                                      {links}});

    EXPECT_EQ(r.resolve("COM3"), fs::canonical(pty.slavePath())) << "a link in a configured link folder";
    for (const char* refused : {"COM1", "COM2", "COM5", "COM6", "COM7", "COM8"})
        EXPECT_FALSE(r.resolve(refused).has_value()) << refused;
    for (const std::string& path : {std::string("/etc/passwd"), std::string("/dev/null"), (links / "evil").string(),
                                    (other / "ttyGPS").string(), std::string("/dev/ttyS987654")})
        EXPECT_FALSE(r.resolve(path).has_value()) << path;
}

} // namespace
} // namespace velkor::platform
