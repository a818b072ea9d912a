// What the window tests of the radio utility share: a temporary folder, a
// bounded wait that keeps the event loop turning, screenshots into
// VELKOR_TEST_OUTPUT, and the main window made on a modem peer with its
// messages recorded.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "peers/modem_radio_peer.h"
#include "radioutil/qt/fin_radio_main.h"

namespace velkor::test {

namespace fs = std::filesystem;

class CartellaProva {
public:
    explicit CartellaProva(const std::string& nome)
    {
        static std::atomic<int> n{0};
        path_ = fs::temp_directory_path() /
                ("velkor_" + nome + "_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::remove_all(path_);
        fs::create_directories(path_ / "sys");
    }
    ~CartellaProva()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Turns the event loop until `pred` holds or `limite` has passed; the last
// answer of `pred`.
inline bool attendi(const std::function<bool()>& pred, std::chrono::milliseconds limite = std::chrono::seconds(10))
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > fine)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::string leggiFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void salvaFoto(QWidget* w, const std::string& nome)
{
    const char* out = std::getenv("VELKOR_TEST_OUTPUT");
    if (out == nullptr || *out == '\0')
        return;
    fs::create_directories(out);
    w->grab().save(QString::fromStdString((fs::path(out) / (nome + ".png")).string()));
}

template <typename T>
T* figlio(QWidget& w, const char* nome)
{
    T* c = w.findChild<T*>(nome);
    if (c == nullptr)
        throw std::runtime_error(std::string("no control ") + nome);
    return c;
}

} // namespace velkor::test
