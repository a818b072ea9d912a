#include "jobs/tempo_lavorazione.h"

#include <cstdio>
#include <exception>

#include "core/lavoro_corrente.h"

namespace velkor {

TTempoLavorazione::TTempoLavorazione(bool abilitato, std::function<std::time_t()> ora)
    : abilitato_(abilitato), ora_(std::move(ora))
{
    if (!ora_)
        ora_ = [] { return std::time(nullptr); };
}

void TTempoLavorazione::Importa(const TempiLavorazione& t)
{
    SecLavoro.store(t.SecLavoro);
    SecAnno.store(t.SecAnno);
    SecMese.store(t.SecMese);
    SecGiorno.store(t.SecGiorno);
    SecGenerale.store(t.SecGenerale);
    Lavoro = t.Lavoro;
    Anno = t.Anno;
    Mese = t.Mese;
    Giorno = t.Giorno;
}

TempiLavorazione TTempoLavorazione::Esporta() const
{
    TempiLavorazione t;
    t.SecLavoro = SecLavoro.load();
    t.SecAnno = SecAnno.load();
    t.SecMese = SecMese.load();
    t.SecGiorno = SecGiorno.load();
    t.SecGenerale = SecGenerale.load();
    t.Lavoro = Lavoro;
    t.Anno = Anno;
    t.Mese = Mese;
    t.Giorno = Giorno;
    return t;
}

void TTempoLavorazione::Elabora(LavoroCorrente* lavoro)
{
    if (!abilitato_)
        return;
    // Every 5 ms: one clock read and one compare until the second changes.
    const std::time_t adesso = ora_();
    if (adesso == ultimaLettura_)
        return;
    ultimaLettura_ = adesso;
    try {
        std::tm locale{};
        if (localtime_r(&adesso, &locale) == nullptr)
            return;
        // Seconds since 1970 in local time.
        Timer = static_cast<std::int64_t>(adesso) + locale.tm_gmtoff;
        const std::int64_t b = OldTimer != 0 ? Timer - OldTimer : 0;
        OldTimer = Timer;
        if (b < 1 || b > 60)
            return;

        if (lavoro != nullptr) {
            std::string nome;
            std::int32_t salvati = 0;
            {
                const auto l = lavoro->Leggi();
                if (l) {
                    nome = l->Nome;
                    salvati = l->SecTotali;
                }
            }
            if (!nome.empty()) {
                // Another job (or the same one reopened after another): it
                // goes on from the time it keeps.
                if (nome != Lavoro) {
                    SecLavoro.store(salvati > 0 ? salvati : 0);
                    Lavoro = nome;
                }
                SecLavoro.fetch_add(b);
                if (auto w = lavoro->Scrivi(); w && w->Nome == nome)
                    w->SecTotali = static_cast<std::int32_t>(SecLavoro.load());
            }
        }

        char anno[32], mese[32], giorno[32];
        std::snprintf(anno, sizeof anno, "%04d", locale.tm_year + 1900);
        std::snprintf(mese, sizeof mese, "%04d%02d", locale.tm_year + 1900, locale.tm_mon + 1);
        std::snprintf(giorno, sizeof giorno, "%04d%02d%02d", locale.tm_year + 1900, locale.tm_mon + 1, locale.tm_mday);
        const auto periodo = [b](std::string& corrente, const char* nuovo, std::atomic<std::int64_t>& sec) {
            if (corrente != nuovo) {
                sec.store(0);
                corrente = nuovo;
            }
            sec.fetch_add(b);
        };
        periodo(Anno, anno, SecAnno);
        periodo(Mese, mese, SecMese);
        periodo(Giorno, giorno, SecGiorno);
        SecGenerale.fetch_add(b);
    } catch (const std::exception&) {
        // A failed step ends quietly; the next second counts again.
    }
}

} // namespace velkor
