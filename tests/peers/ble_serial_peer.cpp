// Plays the Python interpreter running the ble-serial helper, for the
// Bluetooth LE bridge tests (no Bluetooth needed). The bridge starts it as
// its interpreter with the helper's own argument vector:
//
//   <peer> -m ble_serial.scan
//       prints what the scan prints: the text of scan.txt in the control
//       folder (a scan that finds nothing when there is none);
//   <peer> -u -m ble_serial -d ADDR -a public -w UUID -r UUID
//          --write-with-response -p PATH
//       makes a pseudo-terminal with its link at PATH, prints the helper's
//       log lines up to "Running main loop!", and relays bytes both ways
//       between the pseudo-terminal and the receiver named in the control
//       folder's "source" file (a pseudo-terminal a test plays the receiver
//       on). Like the helper, SIGTERM ends it at once and leaves the link.
//
// The control folder is $VELKOR_BLE_PEER_DIR. Files there:
//   scan.txt  the scan's output
//   mode      how the bridge behaves: "run" (default); "error" (logs a
//             connection error and ends); "error-once" (the first bridge of
//             the folder fails, the next ones run); "silent" (never says it
//             runs); "stubborn" (runs but ignores SIGTERM)
//   source    the receiver's device path
//   calls.txt appended by the peer: one line a start, "<pid> <args...>"
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string cartella()
{
    const char* d = std::getenv("VELKOR_BLE_PEER_DIR");
    return d != nullptr ? d : "";
}

std::string leggi(const std::string& nome)
{
    std::ifstream in(cartella() + "/" + nome, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string primaRiga(const std::string& nome)
{
    std::string t = leggi(nome);
    const auto fine = t.find_first_of("\r\n");
    return fine == std::string::npos ? t : t.substr(0, fine);
}

int avviiBridge()
{
    std::istringstream in(leggi("calls.txt"));
    int n = 0;
    for (std::string riga; std::getline(in, riga);)
        if (riga.find(" -m ble_serial ") != std::string::npos)
            ++n;
    return n;
}

void annota(const std::vector<std::string>& args)
{
    if (cartella().empty())
        return;
    std::ofstream out(cartella() + "/calls.txt", std::ios::app);
    out << ::getpid();
    for (const std::string& a : args)
        out << ' ' << a;
    out << ' ' << '\n';
}

// "12:00:01.250 | INFO | main.py: text", as the helper logs.
void log(const char* livello, const char* file, const std::string& testo)
{
    const auto ora = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(ora);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ora.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    std::printf("%02d:%02d:%02d.%03lld | %s | %s: %s\n", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<long long>(ms), livello, file, testo.c_str());
    std::fflush(stdout);
}

std::string valore(const std::vector<std::string>& args, const std::string& opzione)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == opzione)
            return args[i + 1];
    return {};
}

void rendiRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

int scan()
{
    std::printf("Started general BLE scan\n\n");
    const std::string testo = leggi("scan.txt");
    if (testo.empty()) {
        std::printf("No devices found\n");
        return 0;
    }
    std::fputs(testo.c_str(), stdout);
    std::printf("\nFinished general BLE scan\n");
    return 0;
}

// Writes all of `n` bytes, giving up when the other side stays full.
void scriviTutto(int fd, const char* dati, ssize_t n)
{
    for (int tentativi = 0; n > 0 && tentativi < 200; ++tentativi) {
        const ssize_t w = ::write(fd, dati, static_cast<std::size_t>(n));
        if (w > 0) {
            dati += w;
            n -= w;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

int bridge(const std::vector<std::string>& args)
{
    const std::string indirizzo = valore(args, "-d");
    const std::string link = valore(args, "-p");
    std::string modo = primaRiga("mode");
    if (modo == "error-once")
        modo = avviiBridge() <= 1 ? "error" : "run";

    int master = -1;
    int slave = -1;
    char nome[256] = {};
    if (::openpty(&master, &slave, nome, nullptr, nullptr) != 0) {
        log("ERROR", "main.py", "Unexpected Error: openpty failed");
        return 1;
    }
    rendiRaw(slave);
    rendiRaw(master);
    if (::symlink(nome, link.c_str()) != 0) {
        log("ERROR", "main.py", "Unexpected Error: FileExistsError(17, 'File exists')");
        log("WARNING", "main.py", "Shutdown initiated");
        return 1;
    }
    log("INFO", "linux_pty.py", "Port endpoint created on " + link + " -> " + nome);
    log("INFO", "ble_interface.py", "Receiver set up");
    log("INFO", "ble_interface.py", "Trying to connect with " + indirizzo);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (modo == "error") {
        log("ERROR", "main.py", "Bluetooth connection failed: Device with address " + indirizzo + " was not found.");
        log("WARNING", "main.py", "Shutdown initiated");
        ::unlink(link.c_str());
        log("INFO", "linux_pty.py", "Serial reader and symlink removed");
        log("INFO", "main.py", "Shutdown complete.");
        return 0;
    }
    if (modo == "stubborn")
        std::signal(SIGTERM, SIG_IGN);
    if (modo != "silent") {
        log("INFO", "ble_interface.py", "Device " + indirizzo + " connected");
        log("INFO", "main.py", "Running main loop!");
    }

    // The receiver behind the Bluetooth link.
    int sorgente = -1;
    const std::string percorso = primaRiga("source");
    if (!percorso.empty()) {
        sorgente = ::open(percorso.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (sorgente >= 0)
            rendiRaw(sorgente);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The slave side stays open here too (as in the helper), so the
    // pseudo-terminal never hangs up while the terminal's port is closed.
    for (;;) {
        pollfd p[2] = {{master, POLLIN, 0}, {sorgente, POLLIN, 0}};
        const int n = ::poll(p, sorgente >= 0 ? 2 : 1, 200);
        if (n <= 0)
            continue;
        char buf[1024];
        if ((p[0].revents & POLLIN) != 0) {
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r > 0 && sorgente >= 0)
                scriviTutto(sorgente, buf, r);
        }
        if (sorgente >= 0 && (p[1].revents & POLLIN) != 0) {
            const ssize_t r = ::read(sorgente, buf, sizeof buf);
            if (r > 0)
                scriviTutto(master, buf, r);
        }
        if (((p[0].revents | (sorgente >= 0 ? p[1].revents : 0)) & (POLLHUP | POLLERR)) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    annota(args);
    std::size_t m = 0;
    while (m < args.size() && args[m] != "-m")
        ++m;
    if (m + 1 >= args.size()) {
        std::fprintf(stderr, "usage: %s [-u] -m ble_serial|ble_serial.scan ...\n", argv[0]);
        return 2;
    }
    if (args[m + 1] == "ble_serial.scan")
        return scan();
    if (args[m + 1] == "ble_serial")
        return bridge(args);
    std::fprintf(stderr, "No module named %s\n", args[m + 1].c_str());
    return 1;
}
