/*
 * Supplies the receiver models for the tool window and finds a given model among them.
 * CaricaModelliGPS tries the operator's file through leggiRigheModelliGPS, then falls back to
 * ModelliGPSPredefiniti, filters that by working mode and, with the file setting on, writes the
 * result back as a starting file. IndiceModelloGPS compares normalised text, so its index holds
 * only for the list it was given.
 */
#include "tools/modelli_gps.h"

#include "core/stringhe.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace velkor {

namespace {

std::string modelloSenzaSpazi(std::string_view s)
{
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos)
        return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

std::vector<std::string> leggiRigheModelliGPS(const std::filesystem::path& file)
{
    std::vector<std::string> righe;
    const auto byte = platform::readFileBytes(file);
    if (!byte)
        return righe;
    const std::string testo = platform::decodeText(*byte).utf8;
    std::size_t inizio = 0;
    // A final line break adds no entry, but a blank line in between gives an empty one:
    // "A\r\n\r\nB" becomes "A", "" and "B".
    while (inizio < testo.size()) {
        std::size_t fine = testo.find('\n', inizio);
        if (fine == std::string::npos)
            fine = testo.size();
        std::string riga = testo.substr(inizio, fine - inizio);
        if (!riga.empty() && riga.back() == '\r')
            riga.pop_back();
        righe.push_back(std::move(riga));
        inizio = fine + 1;
    }
    return righe;
}

} // namespace

const std::vector<std::string>& ModelliGPSPredefiniti()
{
    static const std::vector<std::string> lista = {
        "481-260 NOVATEL",
        "593-712 UBLOX",
        "DVQ2 481-217",
        "DVQ3 481-228",
        "DVQ4 481-239",
        "481-274 B UNICORE RTK",
        "481-274 M UNICORE RTK",
        "481-274 D NOVATEL RTK",
        "481-274 E ANTENNA RTK",
        "481-285 B UNICORE DOUBLE RTK",
        "481-285 M UNICORE DOUBLE RTK",
        "481-285 D NOVATEL DOUBLE OEMV1",
        "481-285 D NOVATEL DOUBLE RTK",
        "481-285 E ANTENNA DOUBLE",
        "K803 C COMNAV RTK",
        "K823 C COMNAV DOUBLE RTK",
        "K803 B COMNAV",
        "T300 T COMNAV DOUBLE RTK",
    };
    return lista;
}

std::vector<std::string> CaricaModelliGPS(const std::filesystem::path& dirDrv, const OpzioniModelliGPS& o)
{
    std::vector<std::string> lista;
    std::filesystem::path file = dirDrv / kFileModelliGPS;
    if (o.FileGPSType) {
        if (const auto trovato = platform::findFileIgnoringCase(dirDrv, kFileModelliGPS)) {
            // Keeps the path as found on disk, so a file without lines is later rewritten under
            // its own spelling and not joined by a second one.
            file = *trovato;
            lista = leggiRigheModelliGPS(file);
        }
    }
    if (!lista.empty())
        return lista;
    // In mode 6 or 8 without a simulated board, 5 of the 18 built-in models pass; "481-285 E
    // ANTENNA DOUBLE" drops out because the whole text "DOUBLE RTK" must appear.
    const bool filtra = (o.Modalita == 6 || o.Modalita == 8) && !o.SimulScheda;
    for (const std::string& m : ModelliGPSPredefiniti())
        if (!filtra || m.find("DOUBLE RTK") != std::string::npos)
            lista.push_back(m);
    if (o.FileGPSType) {
        std::string testo;
        for (const std::string& m : lista)
            testo += m + "\r\n";
        platform::writeFileAtomic(file, platform::encodeText(testo, platform::TextEncoding::Ansi));
    }
    return lista;
}

// The first match wins when entries differ only in case or outer blanks.
int IndiceModelloGPS(const std::vector<std::string>& lista, const std::string& modello)
{
    const std::string cercato = Upper(modelloSenzaSpazi(modello));
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (Upper(modelloSenzaSpazi(lista[i])) == cercato)
            return static_cast<int>(i);
    return -1;
}

} // namespace velkor
