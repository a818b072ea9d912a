// labels: abcontour mend
//
// The section check at the field contour while a border of several rings is
// recorded: the inner contour is made only when the border ends, so until
// then the rings recorded so far decide (worked ground closes a section), an
// empty contour closes nothing; once the contour exists a section outside it
// closes.
#include "guidance/sezioni_contorno.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/impostazioni.h"
#include "guidance/contorno_campo.h"
#include "guidance/crea_sezioni.h"
#include "guidance/passate_contorno.h"
#include "guidance/support/scenario.h"

namespace velkor {
namespace {

using test::kAvanti;

struct Campo {
    test::Scenario s;
    Impostazioni imp;
    SezioniPubblicate sezioni;
    IndicePassate passate;
    IndiceAnello anello;
    ContestoAB c;

    // Passes of a 4-section 8 m tool laid inside the ring 0..100 x 0..60;
    // then the inner contour as the case has it.
    explicit Campo(std::vector<std::pair<double, double>> contorno)
    {
        c.Lavoro = &s.Lavoro;
        c.Imp = &imp;
        c.Programma = &s.Programma;
        c.SezioniLive = &sezioni;
        s.ApriLavoro(3, 0);
        s.ConLavoro([&](TWork& w) {
            w.Campitor.LargMax = 8.0;
            w.Campitor.LargSezStr = "2#2";
            w.Campitor.SezioniMax = 2;
            w.Campitor.TrattStr = "-3.00;3.00";
            for (const auto& [e, n] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {100, 60}, {0, 60}})
                w.LContInt.push_back(PuntoContorno(e, n));
            w.LContInt.push_back(w.LContInt.front());
            w.ModPtA = PuntoContorno(10, 30);
            w.ModPtB = PuntoContorno(90, 30);
            w.LFile = CalcolaPassateContorno(w, {}).File;
            w.Agganciato = kStatoAgganciato;
            w.FilaCorr = w.LFile.front().Num;
            w.LContInt.clear();
            for (const auto& [e, n] : contorno)
                w.LContInt.push_back(PuntoContorno(e, n));
        });
        TSezioni t = TSezioni::Da(s.Lavoro.Leggi()->Campitor);
        ToolExtensionCalc(t);
        sezioni.Pubblica(t);
    }

    std::string attive(double E, double N)
    {
        s.Posizione(E, N, 100.0, kAvanti);
        ControlloSezioniContorno k;
        k.C = &c;
        k.Live = &sezioni;
        k.Passate = &passate;
        k.Anello = &anello;
        k.Dir = 0.0;
        k.Fila = [](const TWork& w, double, double) { return VKModDrittoContTrovaIndiceFila(w.LFile, w.FilaCorr); };
        {
            auto l = s.Lavoro.Leggi();
            passate.Aggiorna(*l);
        }
        VKModDrittoCont_IsSectionsDentroCont(k, s.Gnss.Snapshot());
        return sezioni.Leggi()->SezAttiveStr;
    }
};

TEST(AnelliSezioni, AnEmptyInnerContourClosesNoSectionTheRecordedOneDoes)
{
    const std::vector<std::pair<double, double>> nessuno;
    const std::vector<std::pair<double, double>> lontano{{500, 500}, {600, 500}, {600, 600}, {500, 600}, {500, 500}};
    const std::vector<std::pair<double, double>> campo{{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
    struct Caso {
        const char* quale;
        const std::vector<std::pair<double, double>>* contorno;
        bool tutteChiuse;
    } const casi[] = {
        {"no inner contour yet (second ring recorded)", &nessuno, false},
        {"the machine inside the inner contour", &campo, false},
        {"the machine outside the inner contour", &lontano, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.quale);
        Campo f(*c.contorno);
        const std::string tutte = f.sezioni.Leggi()->SezAttiveStr;
        const std::string dopo = f.attive(50, 30);
        if (c.tutteChiuse)
            EXPECT_TRUE(dopo.empty()) << dopo;
        else
            EXPECT_EQ(dopo, tutte);
    }
}

} // namespace
} // namespace velkor
