/*
 * Builds the cell table of the Industry 4.0 bars from the sensor lists and the running profiles.
 * The widest sensor count fixes where the profile columns begin; profile cells are added first,
 * then one cell per sensor. Slots and texts come from the caller's two functions, and the result
 * is returned by value.
 */
#include "devices/barra_industria40.h"

#include <algorithm>

#include "platform/numbers.h"

namespace velkor {

DatiBarraIndustria CelleBarraIndustria(const ListeSensori& l, int doppiaPorta1, int doppiaPorta2,
                                       const std::function<int(std::string_view)>& numeroPorta,
                                       const std::function<TestiCella(const SensoreIndustria40&)>& vista,
                                       const ProfiliBarraIndustria& p)
{
    DatiBarraIndustria d;
    d.Attivo = true;
    d.RigheAttrezzo = doppiaPorta1;
    d.RigheTrattore = doppiaPorta2;
    int massimo = 0;
    // Entries 1 to 4 count, entry 0 does not. Counts of 2, 5, 0 and 3 give 5 sensor columns.
    for (std::size_t i = 1; i <= 4; ++i)
        massimo = std::max<int>(massimo, l.ValoriUsati[i]);
    d.Colonne = massimo;
    const auto profilo = [&](std::int32_t posizione, std::int32_t colore, std::string valore, std::string nota) {
        CellaIndustria c;
        c.Riga = 1;
        // Profile positions are relative to the sensor columns: position 1 after 5 sensor columns
        // is column 6.
        c.Colonna = posizione + massimo;
        c.Colore = colore;
        c.Valore = std::move(valore);
        c.Nota = std::move(nota);
        d.Celle.push_back(std::move(c));
    };
    // When several profiles run, the last in this order sets the columns.
    if (p.Velocita && p.Carrello) {
        // Set from massimo rather than added to d.Colonne, so two paired profiles running together
        // give massimo + 2, not + 4. A pair needs both halves present.
        d.Colonne = massimo + 2;
        profilo(p.Velocita->Posizione, p.Velocita->Colore, platform::formatFixed(p.Velocita->Speed, 1),
                p.Velocita->Nota);
        profilo(p.Carrello->Posizione, p.Carrello->Colore, p.Carrello->Testo[0], p.Carrello->Testo[1]);
    }
    if (p.Balla && p.ContSec) {
        d.Colonne = massimo + 2;
        profilo(p.Balla->Posizione, p.Balla->Colore, std::to_string(p.Balla->Totale), p.Balla->Nota);
        profilo(p.ContSec->Posizione, p.ContSec->Colore, p.ContSec->Conteggio, p.ContSec->Nota);
    }
    if (p.Pianta) {
        d.Colonne = massimo + 1;
        profilo(p.Pianta->Posizione, p.Pianta->Colore, std::to_string(p.Pianta->Totale), p.Pianta->Nota);
    }
    // Shown only when at least two inclinometers are listed.
    if (p.Pallini && l.Inclinometro.size() > 1) {
        d.Colonne = massimo + 2;
        for (const PallinoVendemmiatrice& v : *p.Pallini)
            profilo(v.Posizione, v.Colore, std::to_string(v.Totale), v.Nota);
    }
    for (const SensoreIndustria40* s : l.Reali()) {
        CellaIndustria c;
        // Calling an empty std::function throws, hence the tests here and on vista. A sensor
        // without a slot still gets its cell, with row 0.
        c.Riga = numeroPorta ? numeroPorta(s->Porta) : 0;
        c.Colonna = s->Posizione;
        c.Colore = s->Colore;
        if (vista) {
            TestiCella t = vista(*s);
            c.Valore = std::move(t.Valore);
            c.Nota = std::move(t.Nota);
        }
        if (s->Tipo == TipoSensore::Flussometro)
            c.Codice = kCodiceFlussometro;
        d.Celle.push_back(std::move(c));
    }
    return d;
}

} // namespace velkor
