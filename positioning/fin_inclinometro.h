// The implement inclinometer's device page (TFinInclinometro), without the
// widgets: the serial port (the machine's ports, the receivers' ports left
// out), the baud rate in use, and the "Center the bubble" buttons of the
// primary and, with two GNSS antennas, the secondary inclinometer, which
// lead to the raw-value or the degree calibration page by device. Every
// change restarts the inclinometer thread so that it takes effect at once.
//
// Window thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "positioning/liste_porte.h"

namespace velkor {

class TAttrezzo;
class TInclinometroGen;

// The page's colour while the thread restarts.
enum class ColoreRiavvio { Oliva, Verde, Normale };

// Which calibration page a "Center the bubble" button opens.
struct PaginaLivello {
    enum class Tipo { Nessuna, Gradi, Grezzi } Pagina = Tipo::Nessuna;
    int TipoPagina = 0; // the pages' Tipo (11 primary, 12 secondary)
    int SubTipo = 0;
    std::vector<std::string> ListaSx;
    std::vector<std::string> ListaDx;
    bool operator==(const PaginaLivello&) const = default;
};

class TFinInclinometro {
public:
    TFinInclinometro(TAttrezzo& attrezzo, TInclinometroGen& gen, SorgentePorte porte,
                     std::function<void(ColoreRiavvio)> colore = {});

    // Showing: the port list with the stored port; a stored port that is no
    // longer there is replaced (the second entry when the first is "COM1").
    void Mostra();
    const std::vector<std::string>& Porte() const { return porte_; }
    int IndicePorta() const { return indice_; }
    // A port chosen in the list.
    void ScegliPorta(int indice);

    // The speeds offered, and the one in use (BaudRate at NumeroBaudRate).
    std::vector<std::string> ListaBaud() const;
    std::string BaudAttuale() const;
    void ImpostaBaud(std::string_view scelta);

    std::string Titolo() const;
    // "Center the bubble", with " (GPS1)" when a secondary is possible.
    std::string CaptionPrincipale() const;
    std::string CaptionSecondario() const;
    bool SecondarioVisibile() const;

    // What each button opens; after the page closes, call Riavvia.
    PaginaLivello LivelloPrincipale() const;
    PaginaLivello LivelloSecondario() const;

    // Stops and starts the thread (olive while stopped, green while
    // starting, then the page's own colour).
    void Riavvia();

private:
    std::string porta() const;
    void impostaPorta(const std::string& nome);
    void cambiaPorta(int indice);
    void riavviaCon(const std::function<void()>& cambio);

    TAttrezzo& attrezzo_;
    TInclinometroGen& gen_;
    SorgentePorte sorgente_;
    std::function<void(ColoreRiavvio)> colore_;
    std::vector<std::string> porte_;
    int indice_ = -1;
};

} // namespace velkor
