// Any bytes as what an Industry 4.0 board answers: a serial board's status
// lines (gathered over reads whose length comes from the first byte) and a
// LAN board's XML page. Every field is taken out and every sensor kind is
// updated from the text on a serial or a LAN board; the same page is the
// row-following box's status, whose joystick elements drive the commands.
// Nothing may crash; the text gathered stays within its cap and is the same
// whatever the reads; a value taken never holds a line break on a serial
// board; numbers come out finite; a command to the box is always its two
// channels' fields of exactly three digits and the request's number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/attrezzo.h"
#include "devices/industria40.h"
#include "devices/industria40_auto.h"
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

// The row-following box reading the page as its status, engaged and in the
// working phase, with the drive value coming from the input.
struct Fila {
    std::string pagina;
    std::string comando;
    double distanza = 0.0;
    std::uint32_t ora = 1000;
    std::unique_ptr<TIndustria40Auto> a;

    Fila()
    {
        TIndustria40Auto::Dipendenze d;
        d.Leggi = [this](std::string_view, std::string_view) { return pagina; };
        d.Scrivi = [this](std::string_view, std::string_view c) {
            comando = std::string(c);
            return true;
        };
        d.Settaggi = [] {
            TIndustria40AutoDev dev;
            dev.SecAttesa = 0.001;
            dev.LimitePropMaxPos = 5000;
            dev.PropPos = true;
            return dev;
        };
        d.FaseLavorazione = [] { return true; };
        d.Distanza = [this] { return distanza; };
        d.OraDelGiorno = [this] { return ora += 1000; };
        a = std::make_unique<TIndustria40Auto>(std::move(d));
        a->Inizializza();
        a->ImpostaCanali(1, 2);
        a->ImpostaBottoni(1, 2, 3);
        a->NewCanale("192.168.1.210", "PWM1");
        a->NewCanale("192.168.1.210", "PWM2");
        a->NewJoystick("192.168.1.210", "btn1", false, "dn");
        a->NewJoystick("192.168.1.210", "btn2", false, "dn");
        a->NewJoystick("192.168.1.210", "btn3", true, "Automatic");
    }
};

bool comandoValido(const std::string& c)
{
    const std::string_view inizio = "leds.cgi?all=";
    if (c.rfind(inizio, 0) != 0 || c.size() < inizio.size() + 16 + 2)
        return false;
    for (std::size_t i = 0; i < 16; ++i) {
        const char x = c[inizio.size() + i];
        const bool lettera = i % 4 == 3;
        if (lettera ? x != static_cast<char>('A' + i / 4) : (x < '0' || x > '9'))
            return false;
    }
    const std::size_t e = inizio.size() + 16;
    return c[e] == '&' && c.find_first_not_of("0123456789", e + 1) == std::string::npos;
}

void finito(double v)
{
    if (!std::isfinite(v))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Banco banco;
    static Fila fila;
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

    // The row-following box on every other input (bit 0x20 of the first byte).
    if ((data[0] & 0x20) != 0) {
        fila.pagina = testo;
        double d = 0.0;
        std::memcpy(&d, data, std::min(size, sizeof d));
        fila.distanza = d;
        fila.comando.clear();
        if ((data[0] & 0x40) != 0)
            fila.a->Commuta();
        fila.a->GestioneAutomatico("192.168.1.210");
        if (!fila.comando.empty() && !comandoValido(fila.comando))
            std::abort();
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
