// labels: seams
// The device windows' port-and-address chooser on a device other than the
// section box: the yield map's port and speed (a serial device without an
// address). The chooser keeps the choice in that device's fields only, and
// the speed chooser's cancel follows the window's way.
#include "tools/scelta_porta.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/attrezzo.h"

namespace velkor {
namespace {

struct Banco {
    Banco()
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        v.push_back(std::make_unique<TDatiAttrezzo>());
        attrezzo.Sostituisci(std::move(v), 0);
    }
    DipendenzeSceltaPorta dipendenze(bool riavviaSeAnnullato)
    {
        DipendenzeSceltaPorta d;
        d.Attrezzo = &attrezzo;
        d.Campi = [](TDatiAttrezzo& t) {
            return CampiPorta{&t.DspMappeDiResaMietitrebbiaDev.Porta, nullptr,
                              &t.DspMappeDiResaMietitrebbiaDev.BaudRate};
        };
        d.Ferma = [this] { eventi.push_back("ferma"); };
        d.Avvia = [this] { eventi.push_back("avvia"); };
        d.ListaSeriali = [](std::vector<std::string>& r, const std::string& porta) {
            r = {"COM1: - Serial port", "COM6: - Prolific port"};
            return porta == "COM6" ? 1 : -1;
        };
        d.RiavviaSeAnnullato = riavviaSeAnnullato;
        return d;
    }
    const TDatiAttrezzo& t() const { return *attrezzo.Corrente(); }

    TAttrezzo attrezzo;
    std::vector<std::string> eventi;
};

TEST(SceltaPorta, TheChoiceGoesIntoTheDevicesOwnFields)
{
    Banco b;
    const std::string sezioniPrima = b.t().GestioneSezioniDev.Porta;
    SceltaPortaIndirizzo s(b.dipendenze(false));
    s.Riempi(false);
    // COM2 is gone: the built-in COM1 is passed over, the link restarted.
    EXPECT_EQ(b.t().DspMappeDiResaMietitrebbiaDev.Porta, "COM6");
    EXPECT_EQ(s.PortaScelta(), 1);
    EXPECT_TRUE(s.Indirizzi().empty());
    EXPECT_EQ(b.eventi, (std::vector<std::string>{"ferma", "avvia"}));
    // Another device's port is left alone; a device without an address
    // takes no address choice.
    EXPECT_EQ(b.t().GestioneSezioniDev.Porta, sezioniPrima);
    s.IndirizzoCambiato(0);
    EXPECT_EQ(b.eventi.size(), 2u);
    EXPECT_EQ(s.BaudRate(), "9600");
}

TEST(SceltaPorta, TheSpeedChoosersAnswers)
{
    const struct {
        const char* caso;
        bool riavviaSeAnnullato;
        std::optional<std::string> scelta;
        std::int32_t velocita;
        bool riavvio;
    } casi[] = {
        {"a speed", false, "19200", 19200, true},
        {"cancelled", false, std::nullopt, 9600, false},
        {"not a number", false, "fast", 9600, false},
        {"cancelled, restarting anyway", true, std::nullopt, 9600, true},
        {"a speed, restarting anyway", true, "4800", 4800, true},
    };
    for (const auto& c : casi) {
        Banco b;
        SceltaPortaIndirizzo s(b.dipendenze(c.riavviaSeAnnullato));
        s.BaudRateScelto(c.scelta);
        EXPECT_EQ(b.t().DspMappeDiResaMietitrebbiaDev.BaudRate, c.velocita) << c.caso;
        EXPECT_EQ(!b.eventi.empty(), c.riavvio) << c.caso;
    }
}

} // namespace
} // namespace velkor
