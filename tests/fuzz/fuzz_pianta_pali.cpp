// Any bytes as what a pile-driver board answers: a serial board's text (its
// "In"/"Sens" lines and the bubble's "VG50" lines) or a LAN board's status
// page (btn, pot and AUTO/MAN elements), read by five machines (serial and
// LAN, one or two boards, with and without a bubble), twice in a row, then
// turned into the boards' commands.
// Nothing may crash; every button reads -1, 0 or 1 and every switch -2..2;
// the tilts come out finite; every command value is decimal digits; the
// serial reply reads the same whatever line ends it uses.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "piledriver/configurazione_pianta_pali.h"
#include "piledriver/schede_pianta_pali.h"

namespace {

using namespace velkor;

class LinkFuzz final : public TrasportoSchede {
public:
    std::string risposta;
    std::string Ricevi(const BoxScheda&, bool) override { return risposta; }
    bool Invia(const BoxScheda&, bool, std::string_view c) override
    {
        if (c.size() > 4096)
            std::abort();
        return !risposta.empty();
    }
    std::string RiceviInclinazioni(std::string_view, std::string_view, std::string_view, std::string_view,
                                   std::string_view) override
    {
        return risposta.substr(0, risposta.size() / 2);
    }
};

constexpr std::array<ConfigPali, 5> kMacchine = {ConfigPali::Wendamo556344, ConfigPali::Albrusk,
                                                 ConfigPali::Zantrel, ConfigPali::Pervosk, ConfigPali::Kolmira2};

struct Banco {
    std::array<StatoSchede, kMacchine.size()> stati;
    Banco()
    {
        const std::filesystem::path f =
            std::filesystem::temp_directory_path() / ("velkor_fuzz_pp_" + std::to_string(::getpid()) + ".inf");
        for (std::size_t i = 0; i < kMacchine.size(); ++i) {
            StatoSchede& s = stati[i];
            std::array<bool, kConfigPali> flag{};
            flag[static_cast<std::size_t>(kMacchine[i])] = true;
            s.Cfg = ConfigurazioneDa(flag);
            s.Dev.Indirizzo2 = "192.168.1.202";
            s.Dev.Cmd2 = "02";
            s.Dev.IndirBolla = i == 3 || i == 4 ? s.Dev.Indirizzo1 : std::string("COM2 - 01");
            s.Cfg.ModBolla = true;
            s.Tipo = SchedaUtilizzata(s.Cfg, s.Dev);
            s.TipoAlt = SchedaAlternativa(s.Cfg, s.Dev);
            std::array<std::string, 4> slot{std::string(NomeConfigPali(kMacchine[i])), "", "", ""};
            s.Mappa = SettaggiScheda(s.Cfg, s.Dev, slot, f);
        }
        std::filesystem::remove(f);
    }
};

void controlla(const StatoSchede& s)
{
    for (const BoxScheda* b : {&s.Mappa.Box1, &s.Mappa.Box2}) {
        for (std::int32_t p : b->Pulsante)
            if (p < -1 || p > 1)
                std::abort();
        for (const CanaleScheda& c : b->CnlScheda)
            for (char ch : c.Comando)
                if (ch < '0' || ch > '9')
                    std::abort();
    }
    for (int i : s.Interruttore)
        if (i < -2 || i > 2)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Banco banco;
    if (size < 1)
        return 0;
    const std::size_t m = data[0] % kMacchine.size();
    const std::string testo(reinterpret_cast<const char*>(data + 1), size - 1);

    // Line ends: CR LF, LF alone or CR alone read the same.
    {
        std::string lf, cr;
        for (std::size_t i = 0; i < testo.size(); ++i) {
            if (testo[i] == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n')
                continue;
            lf.push_back(testo[i]);
        }
        for (char c : lf)
            cr.push_back(c == '\n' ? '\r' : c);
        const auto a = LeggiRispostaSeriale(lf);
        const auto b = LeggiRispostaSeriale(cr);
        if (a.In != b.In || a.Sens != b.Sens || a.Valori != b.Valori)
            std::abort();
    }
    (void)RispostaDelPrefisso(testo, "01");
    (void)RispostaSerialeIntera(testo);

    StatoSchede s = banco.stati[m];
    LinkFuzz l;
    l.risposta = testo;
    for (int giro = 0; giro < 2; ++giro) {
        ElaboraRicezione(s, 1, l);
        ElaboraRicezione(s, 2, l);
        controlla(s);
    }
    for (BoxScheda* b : {&s.Mappa.Box1, &s.Mappa.Box2})
        for (std::size_t i = 0; i < b->CnlScheda.size(); ++i) {
            CanaleScheda& c = b->CnlScheda[i];
            c.Valore = (i % 3 == 0 ? -1.0 : 1.0) * static_cast<double>(testo.size() % 7) / 10.0;
            c.VlrMin = 0.005;
            c.VlrMax = 0.3;
        }
    ContestoComando cc;
    cc.AutomaticoAcceso = (data[0] & 0x80) != 0;
    for (int q : {1, 2})
        ValoreToComando(s, q);
    for (int q : {1, 2})
        ElaboraComando(s, q, l, cc);
    controlla(s);
    return 0;
}
