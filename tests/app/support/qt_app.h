// One QApplication for the Qt tests of a program, on the off-screen
// platform (no display needed), made before the first test and freed after
// the last.
#pragma once

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>

namespace velkor::test {

class AmbienteQt final : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char nome_[8] = "velkor";
    char* argv_[2] = {nome_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registers the environment once per program (include in one file only).
inline const bool kAmbienteQt = [] {
    ::testing::AddGlobalTestEnvironment(new AmbienteQt);
    return true;
}();

} // namespace velkor::test
