// The Bluetooth LE bridge (TBluetoothBLE, the program's BluetoothBLE): a
// receiver that speaks Bluetooth Low Energy reaches its GNSS channel through
// the ble-serial helper, which connects to it and relays its data to a
// pseudo-terminal whose link it puts at the port path we give it (-p). The
// channel then opens its port name like any serial receiver: the name's
// alias in [SerialPorts] is that link, inside a LinkFolders folder.
//
// Connecting a channel (ConnessioneDispositivo) scans for the receiver by
// the channel's device names, starts the bridge for the address found and
// watches its status file until the bridge says it runs. That takes up to
// twice SecondiPerConn seconds, so it runs on a worker of its own: the
// channel's call answers at once (false: the channel stays closed) and,
// once the bridge runs, the worker asks the window thread to open the
// channel again. The progress window and the messages reach the window
// thread through FinestreBle.
//
// The helper is started by its interpreter (an absolute path from the
// settings) with an argument vector, never through a shell; its standard
// output and error go to the channel's status file in the temporary
// folder. At the close (ChiusuraPython) the bridges this run started are
// stopped (SIGTERM, SIGKILL after 10 s) and the status files it created are
// deleted; nothing else of the machine is touched.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/port_resolver.h"
#include "platform/process.h"

namespace velkor {

class IniFile;

// [BluetoothBLE] of the settings.
struct ImpostazioniBle {
    int SecondiPerConn = 30; // for the scan and, separately, for the connection
    // Not zero: the bridges are stopped at the close. Made negative when a
    // connection is attempted; stored and read as its absolute value.
    int ChiudiPython = 1;
    // Names of the two sides of a virtual port pair in the system's port
    // list; kept in the settings but not needed here (the helper makes its
    // own pseudo-terminal).
    std::string NotaCom = "COM0COM1";
    std::string NotaBle = "COM0COM2";
    std::string FileStatusBle = "Status.ble"; // status file pattern, see NomeStatusBle
    std::string FileScanBle = "Scan.ble";     // the scan's output
    // Per channel 1..3, the device names accepted for its receiver.
    std::array<std::vector<std::string>, 3> ListaDispositiviBle{
        {{"ROVER WZK"}, {"ROVER 2 WZK"}, {"ROVER 3 WZK"}}};
    // The Python interpreter that runs the helper (absolute; never searched
    // for on the PATH) and the folder it starts in, where its package is
    // found when it is not installed for the interpreter itself (empty: "/").
    std::string Interprete = "/usr/bin/python3";
    std::string CartellaBle;
};

// Reads the section (defaults for what is missing). Device names: keys
// "Dispositivo_k_c" in file order; c outside 1..3 is ignored; k = 1 empties
// the channel's list and adds the value; k equal to the list's count plus
// one adds it; any other k is ignored.
ImpostazioniBle LeggiImpostazioniBle(const IniFile& ini);
// Writes the section back, the device names as Dispositivo_k_c.
void ScriviImpostazioniBle(const ImpostazioniBle& imp, IniFile& ini);

// The status file name of channel 1..3 (TrovaStatusBleDaCanale): the name
// of `fileStatusBle` cut at its first "_", then "_" and the channel before
// its extension ("Status.ble" -> "Status_2.ble", "Bridge_x.txt" ->
// "Bridge_2.txt"); channel 0 gives the pattern of all ("Status_*.ble").
std::string NomeStatusBle(std::string_view fileStatusBle, int canale);

// True for a plain file name: not empty, not "." or "..", no "/", "\" or
// NUL. Only such names become files in the temporary folder.
bool NomeFileSemplice(std::string_view nome);

// One scan's output (IndirizzoBluetooth): 1 found (Nome is the device name
// of the list, Indir the first MAC address of its line), 0 not found, -1 a
// line holds "ERROR" (any case). The first line holding one of `nomi` (any
// case, tried in list order) ends the reading, with or without an address.
int LeggiScansioneBle(std::string_view testo, const std::vector<std::string>& nomi, std::string& Nome,
                      std::string& Indir);

// The bridge's state from its status file's text (ConnessioneBluetooth): 1
// it holds "RUNNING" (any case), else -1 it holds "ERROR", else 0.
int StatoBridgeBle(std::string_view testo);

// The port path the bridge puts its link at for the channel's port name
// (TrovaBleDaCom): the alias of the name in [SerialPorts] (or the name
// itself when it is an absolute path), when it lies directly in one of the
// link folders; nullopt otherwise.
std::optional<std::filesystem::path> PortaBridgeBle(const platform::PortResolverConfig& porte,
                                                    std::string_view portaCom);

// What the bridge shows, on the window thread. Each may stay empty.
struct FinestreBle {
    // Progress window with a gauge of `totale` (ms), moved to `posizione`.
    std::function<void(const std::string& testo, int totale)> MostraCaricamento;
    std::function<void(int posizione)> ElaboraCaricamento;
    std::function<void()> NascondiCaricamento;
    std::function<void(const std::string& testo)> Messaggio;
    // The bridge of channel `canale` runs: open the channel again
    // (VKApriComunicazione).
    std::function<void(int canale)> RiapriCanale;
};

struct BluetoothBLEDeps {
    std::filesystem::path fileImpostazioni; // VELKOR.INI: read at creation, written at the end
    std::filesystem::path DirTmp;           // where the scan and status files go
    platform::PortResolverConfig porte;     // [SerialPorts]
    FinestreBle finestre;
};

class TBluetoothBLE {
public:
    // How long one scan may run, and the step of the status reading.
    static constexpr std::chrono::milliseconds kAttesaComando{10000};
    static constexpr std::chrono::milliseconds kPassoStato{100};

    explicit TBluetoothBLE(BluetoothBLEDeps deps);
    // ChiusuraPython when the close did not call it, then the settings are
    // written back.
    ~TBluetoothBLE();
    TBluetoothBLE(const TBluetoothBLE&) = delete;
    TBluetoothBLE& operator=(const TBluetoothBLE&) = delete;

    // The channel's call before it opens port `PortaCom` of channel
    // `Canale` (1..3). True when the channel's bridge for that port already
    // runs. Otherwise false at once: with no bridge port for the name the
    // operator is told "Bluetooth not connected."; else the connection goes
    // on the worker (once per channel at a time), which opens the channel
    // again when the bridge runs.
    bool ConnessioneDispositivo(const std::string& PortaCom, int Canale);

    // The bridge port for a channel's port name (see PortaBridgeBle).
    std::optional<std::filesystem::path> TrovaBleDaCom(const std::string& PortaCom) const;
    // One scan for the receiver of channel 1..3 (see LeggiScansioneBle); a
    // helper that cannot be started counts as an error (-1).
    int IndirizzoBluetooth(std::string& Nome, std::string& Indir, int Canale, std::stop_token st = {});
    // The state of the channel's bridge from its status file.
    int ConnessioneBluetooth(int Canale) const;
    std::string TrovaStatusBleDaCanale(int Canale) const;

    // At the close, after the GNSS ports: the worker is stopped; when
    // ChiudiPython is negative the bridges of this run are stopped (10 s
    // bound together) and the status files it created deleted, else they
    // are left running. Once.
    void ChiusuraPython();

    // The port settings changed.
    void ImpostaPorte(platform::PortResolverConfig porte);

    int ChiudiPython() const { return chiudiPython_.load(); }
    const ImpostazioniBle& Impostazioni() const { return imp_; }
    // Tests: waits until no connection is queued or running.
    bool AttendiInattivo(std::chrono::milliseconds limite);
    // Tests: the process ids of the bridges now kept.
    std::vector<int> PidBridge() const;

private:
    struct Richiesta {
        int canale = 0;
        std::string porta;
        std::filesystem::path link;
    };
    struct Bridge {
        platform::ChildProcess processo;
        std::filesystem::path link;
    };

    void ciclo(std::stop_token st);
    bool connetti(const Richiesta& r, std::stop_token st);
    bool avviaBridge(int canale, const std::string& indirizzo, const std::filesystem::path& link);
    void fermaBridge(int canale);
    bool attendi(std::stop_token st, std::chrono::milliseconds durata);
    std::filesystem::path fileStatus(int canale) const;
    std::filesystem::path fileScan() const;
    std::filesystem::path cartellaHelper() const;

    BluetoothBLEDeps deps_;
    ImpostazioniBle imp_;
    std::atomic<int> chiudiPython_{1};

    mutable std::mutex m_;
    std::condition_variable_any cv_;
    std::deque<Richiesta> coda_;
    std::array<bool, 3> inCorso_{}; // a connection of the channel is queued or running
    std::array<Bridge, 3> bridge_;
    std::set<std::filesystem::path> fileCreati_;
    bool chiuso_ = false;
    std::jthread lavoratore_;
};

} // namespace velkor
