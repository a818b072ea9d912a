// Any bytes as what the servers and helpers hand the terminal; the first
// byte chooses the reader:
//   0 a server folder listing, one name a line, as the program reads it:
//     names taken as local job, drawing and pick-list files, the update
//     build picked from it, and whether a path may go onto the FTP line;
//   1 the server list of terminals (keys "T_*") fetched from the server;
//   2 the BLE helper's status and scan files;
//   3 an update package's name checks and its detached signature (the
//     signature file from the bytes, against a fixed file and key).
// Nothing may crash; a name taken as local is a plain file name, a build
// picked has the one valid form, and no signature from these bytes holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini_file.h"
#include "jobs/aggiornamento.h"
#include "jobs/lavori_su_server.h"
#include "platform/ftp_client.h"
#include "positioning/ble_bridge.h"
#include "support/cartella_prova.h"

namespace {

std::vector<std::string> righe(std::string_view t)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= t.size() && out.size() < 512) {
        const std::size_t f = t.find('\n', i);
        std::string r(t.substr(i, f == std::string_view::npos ? std::string_view::npos : f - i));
        if (!r.empty() && r.back() == '\r')
            r.pop_back();
        out.push_back(std::move(r));
        if (f == std::string_view::npos)
            break;
        i = f + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t scelta = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    switch (scelta % 4) {
    case 0: {
        const std::vector<std::string> nomi = righe(bytes);
        for (const std::string& n : nomi) {
            for (const char* est : {"VKW", "KML", "DXF", "INF"})
                if (const auto locale = velkor::NomeLocaleDaServer(n, est, est[0] == 'I'))
                    if (!velkor::NomeFileSemplice(*locale))
                        std::abort();
            if (velkor::platform::ftpPathAcceptable(n) &&
                n.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
                std::abort();
        }
        const std::string trovato = velkor::NomeFileAggiornamentoDaLista(nomi, "LastVelkor", "B");
        if (!trovato.empty() && !velkor::FileTrovatoValido(trovato))
            std::abort();
        break;
    }
    case 1: {
        velkor::IniFile lista;
        lista.loadBytes(bytes);
        (void)velkor::CartellaDaListaServer(lista, "/b/", "ID7", "U2");
        break;
    }
    case 2: {
        std::string nome, indir;
        const int s = velkor::LeggiScansioneBle(bytes, {"ROVER WZK", "HC-08"}, nome, indir);
        if (s < -1 || s > 1 || (s == 1 && indir.size() != 17))
            std::abort();
        (void)velkor::StatoBridgeBle(bytes);
        (void)velkor::NomeStatusBle(bytes, 2);
        (void)velkor::NomeFileSemplice(bytes);
        break;
    }
    case 3: {
        (void)velkor::FileTrovatoValido(bytes);
        (void)velkor::ControlloFileAggiornamento(bytes, "1.2.3", "45", true);
        static const velkor::ChiaveAggiornamento chiave{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
        static const std::filesystem::path pacchetto = velkor::fuzz::fileProva("pacchetto.zip", "PK\x03\x04 update");
        const std::filesystem::path firma = velkor::fuzz::fileProva("pacchetto.zip.sig", bytes, false);
        if (velkor::VerificaFirma(pacchetto, firma, chiave))
            std::abort();
        break;
    }
    }
    return 0;
}
