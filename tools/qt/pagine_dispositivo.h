// The Qt side of a device window's common parts, each only showing its
// logic class:
//  - PagineDispositivo: the frame of a paged window (page counter and
//    title on top, the pages between the back and forward arrows, OK
//    below) over the window's GiroPagine;
//  - VistaPortaIndirizzo: the port, address and speed controls over the
//    window's SceltaPortaIndirizzo.
// The window keeps its own pages' contents and places the port controls
// in its own layout.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/pagine_dispositivo.h"
#include "tools/scelta_porta.h"

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace velkor {

class PagineDispositivo {
public:
    // Lays the frame out in `finestra` (which must have no layout yet).
    // `nomePagine`: the page stack's object name. The arrows step `giro`
    // and then call `dopo` (the window's refresh); OK accepts the window.
    PagineDispositivo(QDialog* finestra, const QString& nomePagine, const QString& testoOk, GiroPagine& giro,
                      std::function<void()> dopo);

    // A new page at the end of the stack, for the window to fill.
    QWidget* NuovaPagina();
    // The counter, the title and the active page as `giro` has them.
    void Mostra(const QString& titolo);

    QLabel* LbPageNum = nullptr;
    QLabel* LbPageTitle = nullptr;
    QStackedWidget* Pagine = nullptr;
    QPushButton* Ok = nullptr;

private:
    GiroPagine& giro_;
};

// The object names the window's tests and style sheets know its controls
// by; an empty address name leaves the address list out.
struct NomiPortaIndirizzo {
    QString Porta;
    QString Indirizzo;
    QString BaudRate;
};

class VistaPortaIndirizzo {
public:
    // The speed chooser: the current speed and the speeds offered; nullopt
    // when cancelled.
    using ScegliVelocita = std::function<std::optional<std::string>(const std::string& attuale,
                                                                    const std::vector<std::string>& voci,
                                                                    QWidget* parent)>;

    VistaPortaIndirizzo(QWidget* parent, SceltaPortaIndirizzo& scelta, const NomiPortaIndirizzo& nomi,
                        ScegliVelocita scegli, std::function<void()> dopo);

    // The lists, choices and speed as the chooser has them; which controls
    // show.
    void Mostra(bool porta, bool indirizzo);

    QComboBox* Porta = nullptr;
    QComboBox* Indirizzo = nullptr; // null when left out
    QPushButton* BaudRate = nullptr;

private:
    SceltaPortaIndirizzo& scelta_;
};

} // namespace velkor
