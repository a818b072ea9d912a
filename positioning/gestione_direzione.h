// History of the antenna positions of the last minute, with the receiver's
// time of day, and what it tells over a short look-back: metres per
// second, the direction of travel and whether the machine is turning.
//
// One history follows the main antenna (GestDir1) and one the second
// antenna (GestDir2); both are written and read on the main receiver's
// reader thread only, inside the per-fix machine geometry.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

namespace velkor {

// The [GestDirezione] look-back settings. A look-back below 2 s counts as
// 1 s; a turning threshold of 2 gon or less counts as 2 gon.
struct ImpostazioniDirezione {
    int SecondiPrecDistanza = 1;
    int SecondiPrecDirezione = 1;
    int SecondiPrecRotazione = 1;
    double GradiPrecRotazione = 2.0;
};

// Time of day in seconds of a receiver time "hhmmss.ss": hours × 3600 +
// minutes × 60 + the seconds (characters 5 to 14). A part that is missing
// or not a number counts as 0, so a short text ("0", "") gives 0.
double SecondiDelGiorno(std::string_view ora) noexcept;

class TGestioneDirezione {
public:
    struct Posizione {
        double Est = 0.0;
        double Nord = 0.0;
        double Tempo = 0.0; // seconds of the day
    };

    // Adds a position at the front; keeps at most 60 × frequenzaGPS + 1
    // records (one minute at the receiver's output rate, held at 1 fix a
    // second or more).
    void AggiornaListaPosizioniSecondi(std::string_view Time, double PosN, double PosE, int frequenzaGPS);

    // Metres per second over the distance look-back: the distance from the
    // look-back record to the newest divided by the look-back seconds; 0
    // when no record is old enough.
    double DistanzaXSecondi(const ImpostazioniDirezione& imp) const;
    // Bearing in gon (0..400, clockwise from north) from the look-back
    // record to the newest; StartDir when no record is old enough.
    double DirezioneXSecondi(double StartDir, const ImpostazioniDirezione& imp) const;
    // +1 turning anticlockwise, -1 clockwise, 0 straight or not known.
    int RotazioneXSecondi(const ImpostazioniDirezione& imp) const;

    std::size_t NumeroPosizioni() const { return ListaSecondi.size(); }
    void Svuota() { ListaSecondi.clear(); }

private:
    // Newest first.
    std::deque<Posizione> ListaSecondi;

    // Index of the first record from `da` on whose time differs from
    // record `da`'s by at least `secondi`; size() when none.
    std::size_t indiceIndietro(std::size_t da, double secondi) const;
};

// Bearing in gon (0..400, clockwise from north) from point 1 to point 2.
double BearingGon(double e1, double n1, double e2, double n2) noexcept;

} // namespace velkor
