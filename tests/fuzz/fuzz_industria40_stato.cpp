// Any bytes as what an Industry 4.0 board answers: a serial board's status
// lines (gathered over reads whose length comes from the first byte) and a
// LAN board's XML page. Every field is taken out and every sensor kind is
// updated from the text on a serial or a LAN board.
// Nothing may crash; the text gathered stays within its cap and is the same
// whatever the reads; a value taken never holds a line break on a serial
// board; numbers come out finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/attrezzo.h"
#include "devices/industria40.h"
#include "devices/industria40_stato.h"

namespace {

using namespace velkor;

constexpr const char* kCampi[] = {"pot1", "pot2", "tem1", "cnt1", "flu1", "sez1", "sez2", "pr1", "ix", "iy", "In1"};

struct Banco {
    TAttrezzo attrezzo;
    std::unique_ptr<TIndustria40> ind;
    std::string seriale, lan;

    Banco()
    {
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Industria40Dev[1].ModComunicaz = 1;
        t->Industria40Dev[1].Indirizzo1 = "192.168.1.202";
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo.Sostituisci(std::move(tutti), 0);
        TIndustria40::Dipendenze d;
        d.Attrezzo = &attrezzo;
        d.Agganciato = [] { return true; };
        std::uint32_t ora = 1000;
        d.OraDelGiorno = [ora]() mutable { return ora += 500; };
        ind = std::make_unique<TIndustria40>(std::move(d));
        ind->ImpostaModi(2, true, true);
        ind->OttieniPorte1();
        ind->OttieniPorte2();
        seriale = ind->Porta(1);
        lan = ind->Porta(3);
        for (int tag = 0; tag < 2; ++tag) {
            const std::string& p = tag == 0 ? seriale : lan;
            ind->NewSensore(TipoSensore::InclinazioneDX, p, "ix", tag, "");
            ind->NewSensore(TipoSensore::InclinazioneDY, p, "iy", tag, "");
            ind->NewSensore(TipoSensore::Voltaggio, p, "pot2", tag, "");
            ind->NewSensore(TipoSensore::Pressostato, p, "pot1", tag, "");
            ind->NewSensore(TipoSensore::Prossimetro, p, "pr1", tag, "");
            ind->NewSensore(TipoSensore::Ultrasuoni, p, "pot2", tag, "");
            ind->NewSensore(TipoSensore::Inclinometro, p, "ix", tag, "");
            ind->NewSensore(TipoSensore::Flussometro, p, "flu1", tag, "");
            ind->NewSensore(TipoSensore::Livello, p, "pot1", tag, "");
            ind->NewSensore(TipoSensore::Sezione, p, "sez1", tag, "");
            ind->NewSensore(TipoSensore::Temperatura, p, "tem1", tag, "");
            ind->NewSensore(TipoSensore::Gasolio, p, "pot2", tag, "");
            ind->NewSensore(TipoSensore::Contatore, p, "cnt1", tag, "");
        }
    }
};

void finito(double v)
{
    if (!std::isfinite(v))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Banco banco;
    if (size < 1)
        return 0;
    const std::size_t passo = 1 + data[0] % 16;
    const std::span<const std::uint8_t> b(data + 1, size - 1);

    RispostaSeriale intera, aPezzi;
    intera.Aggiungi(b);
    for (std::size_t i = 0; i < b.size(); i += passo)
        aPezzi.Aggiungi(b.subspan(i, std::min(passo, b.size() - i)));
    if (intera.Testo() != aPezzi.Testo() || intera.Testo().size() > kMaxTestoStato)
        std::abort();
    const std::string& testo = intera.Testo();

    for (const char* campo : kCampi) {
        const std::string s = ValoreDaScheda(testo, false, campo, "prev", "C");
        if (s.find_first_of("\r\n") != std::string::npos)
            std::abort();
        (void)ValoreDaScheda(testo, true, campo, "", "C");
        if (const auto r = RealeStato(s))
            finito(*r);
        (void)InteroStato(s);
    }

    // One board per input, chosen by the first byte, keeps each run short.
    banco.ind->SetParametri(testo, (data[0] & 0x80) != 0 ? banco.lan : banco.seriale);
    const auto l = banco.ind->Sensori();
    for (const SensoreIndustria40* s : l->Reali()) {
        finito(s->Gradi);
        finito(s->Volt);
        finito(s->Litri);
        if (s->Litri < 0.0)
            std::abort();
        (void)banco.ind->ViewSensore(*s);
    }
    return 0;
}
