// labels: serial
// The machine's serial ports from a fixture sysfs and /dev, never the real
// ones.
#include "platform/serial_port_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;

class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("velkor_sysfs_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(sys() / "class" / "tty");
        fs::create_directories(sys() / "bus" / "drivers");
        fs::create_directories(dev() / "serial" / "by-id");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path sys() const { return root_ / "sys"; }
    fs::path dev() const { return root_ / "dev"; }

    // A tty with a device behind it driven by `driver` (empty: no device).
    void tty(const std::string& name, const std::string& driver, const char* uartType = nullptr)
    {
        const fs::path t = sys() / "class" / "tty" / name;
        fs::create_directories(t);
        if (!driver.empty()) {
            fs::create_directories(sys() / "bus" / "drivers" / driver);
            fs::create_directories(t / "device");
            fs::create_symlink(sys() / "bus" / "drivers" / driver, t / "device" / "driver");
        }
        if (uartType)
            std::ofstream(t / "type") << uartType << "\n";
        std::ofstream(dev() / name).put('x');
    }

    fs::path root_;
};

TEST_F(FakeSystem, PortsWithHardwareInNumberOrder)
{
    tty("ttyS0", "serial8250", "4");
    tty("ttyS1", "serial8250", "0"); // no UART behind it
    tty("ttyS10", "serial8250", "4");
    tty("ttyS2", "serial8250", "4");
    tty("ttyUSB0", "ftdi_sio");
    tty("ttyACM0", "cdc_acm");
    tty("ttyUSB1", "ch341-uart");
    tty("rfcomm0", "");
    tty("tty5", "");          // a console
    tty("ttyUSB3", "");       // a name left without a device
    tty("ttyprintk", "");
    fs::create_symlink("../../ttyACM0", dev() / "serial" / "by-id" / "usb-u-blox_GNSS_receiver-if00");

    const auto list = listSerialDevices(sys(), dev());
    std::vector<std::string> names;
    for (const auto& d : list)
        names.push_back(d.name + "=" + d.driver);
    EXPECT_EQ(names, (std::vector<std::string>{"rfcomm0=rfcomm", "ttyACM0=cdc_acm", "ttyS0=serial8250",
                                               "ttyS2=serial8250", "ttyS10=serial8250", "ttyUSB0=ftdi_sio",
                                               "ttyUSB1=ch341-uart"}));
    const auto acm = std::find_if(list.begin(), list.end(), [](const auto& d) { return d.name == "ttyACM0"; });
    ASSERT_NE(acm, list.end());
    EXPECT_EQ(acm->devicePath, dev() / "ttyACM0");
    EXPECT_EQ(acm->byIdPath, dev() / "serial" / "by-id" / "usb-u-blox_GNSS_receiver-if00");
}

TEST_F(FakeSystem, AnEmptyMachineHasNoPorts)
{
    EXPECT_TRUE(listSerialDevices(sys(), dev()).empty());
    EXPECT_TRUE(listSerialDevices(root_ / "missing", root_ / "missing").empty());
}

} // namespace
} // namespace velkor::platform
