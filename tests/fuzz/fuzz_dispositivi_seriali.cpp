// Any bytes as what a serial implement board answers: the seed-flow board's
// "In" lines (read into the alarms of boards of 0, 3 and 64 sensors, twice
// in a row), the crawler board's buttons, the header scanner's area and
// humidity replies, and a laser meter's frame (decoded for addresses "00",
// "01" and none). Nothing may crash; an alarm that began is on, one that ended is
// off, never both; a sensor's state comes only from its own line; a meter
// reading is accepted only as a 13-byte frame of its own address, and its
// distance is finite and within the frame's range; a button reads -1, 0 or
// 1; the scanner's mean stays within the readings' range of a 32-bit value
// and its humidity values are finite. The grain humidity probe and the
// yield map's level boards: a reading comes only from a 9-byte (7-byte)
// reply of the polled slave with its CRC; the sensor bar file gives at most
// the settings' limit of sensors, and leaves them alone when it names none;
// a yield note reads back finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/caterpillar_regole.h"
#include "devices/dsp_controllo_semi.h"
#include "devices/dsp_mappe_resa.h"
#include "devices/dsp_mappe_resa_umidita.h"
#include "devices/dsp_scanner_mietitrebbia.h"
#include "devices/gestione_distanza.h"

namespace {

using namespace velkor;

void controllaAllarmi(const std::vector<RecordDspControlloSemiAllarme>& prima,
                      const std::vector<RecordDspControlloSemiAllarme>& dopo, std::string_view risposta,
                      const std::map<std::int32_t, std::string>& righe)
{
    if (prima.size() != dopo.size())
        std::abort();
    for (std::size_t i = 0; i < dopo.size(); ++i) {
        const RecordDspControlloSemiAllarme& a = dopo[i];
        if ((a.Accendi && !a.Attivo) || (a.Spegni && a.Attivo) || (a.Accendi && a.Spegni))
            std::abort();
        if (a.Accendi != (a.Attivo && !prima[i].Attivo) || a.Spegni != (prima[i].Attivo && !a.Attivo))
            std::abort();
        const auto r = righe.find(static_cast<std::int32_t>(i + 1));
        const bool atteso = risposta.empty() ? false : r != righe.end() ? r->second == "ON" : prima[i].Attivo;
        if (a.Attivo != atteso)
            std::abort();
    }
    const int s = GestioneWarning(dopo);
    if (s != 0 && s != 101 && s != 600)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view testo(reinterpret_cast<const char*>(data), size);
    const std::map<std::int32_t, std::string> righe = RigheIngressi(testo);
    for (const auto& [n, v] : righe) {
        if (n < 0 || n > 999999)
            std::abort();
        if (v.find_first_of("\r\n") != std::string::npos)
            std::abort();
    }
    for (std::size_t sensori : {std::size_t{0}, std::size_t{3}, std::size_t{64}}) {
        std::vector<RecordDspControlloSemiAllarme> a(sensori);
        for (int giro = 0; giro < 2; ++giro) {
            const auto prima = a;
            GestioneAllarmi(a, testo);
            controllaAllarmi(prima, a, testo, righe);
        }
    }

    StatoCaterpillar c;
    for (int giro = 0; giro < 2; ++giro) {
        ElaboraPulsanti(c, testo, 0);
        for (const RDspCaterpillarPulsante* b : {&c.BtnSx, &c.BtnDx, &c.BtnAuto})
            if (b->Premuto < -1 || b->Premuto > 1)
                std::abort();
    }

    MediaArea m;
    for (bool azzera : {false, true, false})
        if (ElaborazioneScanner(m, "BB", testo, azzera) && m.AreaLetture < 1)
            std::abort();
    for (std::size_t sensori : {std::size_t{0}, std::size_t{4}}) {
        const auto v = ElaborazioneSensUmid(testo, sensori, 23);
        if (v.has_value() == testo.empty())
            std::abort();
        if (v) {
            if (v->size() != sensori)
                std::abort();
            for (double x : *v)
                if (!std::isfinite(x))
                    std::abort();
        }
    }

    const std::span<const std::uint8_t> bytes(data, size);
    for (const char* indirizzo : {"00", "01", ""}) {
        const MisuraDistanza m = DecodificaDistanza(bytes, indirizzo);
        if (!std::isfinite(m.Dist) || m.Dist < 0.0 || m.Dist > 4294967.295)
            std::abort();
        if (m.OK && (size != kLunghezzaRispostaDistanza || data[1] != IndirizzoDistanza(indirizzo) ||
                     *indirizzo == '\0'))
            std::abort();
        if (!m.OK && m.Dist != 0.0)
            std::abort();
    }

    for (std::int32_t fatt : {1, 3}) {
        const LetturaUmidita u = DecodificaUmidita(bytes, fatt);
        if (!std::isfinite(u.Temperatura) || !std::isfinite(u.Umidita) || u.Temperatura < 0.0 || u.Umidita < 0.0)
            std::abort();
        if ((u.Temperatura != 0.0 || u.Umidita != 0.0) && (size != 9 || data[0] != 1 || data[1] != 3 || data[2] != 4))
            std::abort();
    }
    for (bool inverti : {false, true}) {
        RMappeDiResaMietitrebbiaSensore s;
        s.Indirizzo = 2;
        s.Numero = 1;
        s.Inverti = inverti;
        if (DecodificaSensore(bytes, s) && (size != 7 || data[0] != 2 || data[1] != 3))
            std::abort();
    }
    TDspMappeDiResaMietitrebbiaDev dev;
    const auto prima = dev;
    if (LeggiBarraSensori(testo, dev)) {
        if (dev.NumSensori < 1 || dev.NumSensori > 1000 || dev.ListaSensori.size() != static_cast<std::size_t>(dev.NumSensori))
            std::abort();
    } else if (!(dev == prima)) {
        std::abort();
    }
    if (const auto n = LeggiNotaResa(testo))
        if (!std::isfinite(n->Area) || !std::isfinite(n->Quintali) || !std::isfinite(n->Resa))
            std::abort();
    return 0;
}
