// The planter's settings windows on screen, each showing its logic class
// (piledriver/finestre_pianta_pali.h). The controls carry the names the
// tests and style sheets know them by.
#pragma once

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>

#include "piledriver/finestre_pianta_pali.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace velkor {

// Paints the window olive or green while a thread stops or starts.
void ColoreRiavvioFinestra(QWidget* w, ColoreRiavvio c);

// The window owns its logic object, but keeps only references to the tool and the controller, so
// both must outlive it.
class TFinPiantaPaliDialog final : public QDialog {
    Q_OBJECT
public:
    TFinPiantaPaliDialog(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, SorgentePorte porte,
                         std::function<void()> tastiera, QWidget* parent = nullptr);
    // The reference points into the window, so it must not be kept after the window is freed.
    TFinPiantaPali& Modello() { return m_; }

    // The control pointers start null, so code that can run before a control is created must not
    // follow its pointer.
    QStackedWidget* Pagine = nullptr;
    QLabel* LbPageNum = nullptr;
    QLabel* LbPageTitle = nullptr;
    QComboBox *CbPorta1 = nullptr, *CbPorta2 = nullptr, *CbIndirizzo1 = nullptr, *CbIndirizzo2 = nullptr;
    QLineEdit *EdCmd1 = nullptr, *EdCmd2 = nullptr;
    QComboBox* CbIndirBolla = nullptr;
    QComboBox *CbImpulso = nullptr, *CbPrecisione = nullptr;

protected:
    // Qt calls this for objects that have the window installed as their filter; returning true
    // stops the event before the object sees it.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostra();
    QPushButton* bottone(QWidget* pagina, const char* nome, const QString& testo);
    QLabel* etichetta(QWidget* pagina, const char* nome);
    void apriLivello(bool trattore);
    void apriFunzione(int tipo, const char* etichettaPagina);

    TAttrezzo& attrezzo_;
    ControlloreFinestrePali& ctl_;
    std::function<void()> tastiera_;
    // Members are built in the order declared, so the logic object is created after the references
    // and the callback above, and destroyed before them.
    TFinPiantaPali m_;
    // A map holds one entry per key, so a name can stand for one label only. Looking up an unknown
    // name with [] would add a null pointer; find does not.
    std::map<std::string, QLabel*> etichette_;
    std::map<std::string, QPushButton*> bottoni_;
};

// The logic object belongs to the caller: it must outlive the window, and whatever the window
// changes in it remains after closing.
class TFinPiantaPaliFinestraDialog final : public QDialog {
    Q_OBJECT
public:
    TFinPiantaPaliFinestraDialog(TFinPiantaPaliFinestra& m, const QString& titolo, QWidget* parent = nullptr);

    QLabel* LbTesto = nullptr;
    std::array<QPushButton*, 4> Img{};

private:
    void mostra();

    TFinPiantaPaliFinestra& m_;
    QLabel *lbLimite1_ = nullptr, *lbLimite2_ = nullptr;
    // Being a member, the timer is stopped when the window is destroyed and cannot fire
    // afterwards.
    QTimer tmrTesto_;
};

class TFinPiantaPaliFinLimitiDialog final : public QDialog {
    Q_OBJECT
public:
    TFinPiantaPaliFinLimitiDialog(TFinPiantaPaliFinLimiti& m, const QString& titolo, QWidget* parent = nullptr);

private:
    void mostra();

    TFinPiantaPaliFinLimiti& m_;
    // Two groups of four labels, all null until filled; both indexes count from 0.
    std::array<std::array<QLabel*, 4>, 2> valori_{};
};

class TFinPiantaPaliFinInclTracDialog final : public QDialog {
    Q_OBJECT
public:
    TFinPiantaPaliFinInclTracDialog(TFinPiantaPaliFinInclTrac& m, QWidget* parent = nullptr);

private:
    void mostra();

    TFinPiantaPaliFinInclTrac& m_;
    QPushButton* speedOK_ = nullptr;
    QWidget* frmSpeedVal_ = nullptr;
    QLabel* speedVal_ = nullptr;
};

// This window owns its logic object, built from dependencies passed by value.
class TFinPiantaPaliDeviceDialog final : public QDialog {
    Q_OBJECT
public:
    TFinPiantaPaliDeviceDialog(DipendenzeFinPiantaPaliDevice d, QWidget* parent = nullptr);
    TFinPiantaPaliDevice& Modello() { return m_; }

    QComboBox* CbPorta = nullptr;

private:
    void mostra();

    TFinPiantaPaliDevice m_;
    // The map stores plain QWidget pointers so that different kinds of control can share it;
    // anything beyond QWidget needs a cast.
    std::map<std::string, QWidget*> w_;
};

// Each creates its window, shows it modally and frees it.
void F_SetPiantaPali(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, SorgentePorte porte,
                     std::function<void()> tastiera, QWidget* parent = nullptr);
// Tipo 1..5; any other code shows nothing and leaves the controller alone.
void F_PiantaPaliFinestra(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, const std::string& Titolo,
                          int Tipo, QWidget* parent = nullptr);
void F_PiantaPaliFinLimiti(TAttrezzo& attrezzo, int Scheda, int Tipo, bool DueRighe, bool DueColonne,
                           QWidget* parent = nullptr);
void F_PiantaPaliFinInclTrac(TAttrezzo& attrezzo, QWidget* parent = nullptr);
void F_SetPiantaPaliDevice(DipendenzeFinPiantaPaliDevice d, QWidget* parent = nullptr);

} // namespace velkor
