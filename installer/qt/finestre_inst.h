// The installer's pages: one borderless 800 x 600 window whose pages follow
// each other (start, licence, destination, installation, overwrite choice),
// each translated when shown. The work behind them is the plain logic of the
// installer folder; the copy and the support tools run off the window thread.
#pragma once

#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "installer/collegamenti.h"
#include "installer/destinazione.h"
#include "installer/installazione.h"
#include "installer/lingua_inst.h"
#include "installer/lista_install.h"
#include "installer/strumenti_supporto.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace velkor::inst {

struct OpzioniInstallatore {
    std::filesystem::path DirSetup;
    std::vector<std::string> Argomenti;
    std::vector<std::filesystem::path> Basi;  // where installed copies are looked for
    CartelleCollegamenti Cartelle;
    ProgrammiSupporto Supporto;
    std::shared_ptr<Elevazione> Elevatore;
    std::filesystem::path CartellaProc = "/proc";
    // The system folder picker (owner, start folder); empty answer: cancelled.
    std::function<QString(QWidget*, const QString&)> ScegliCartella;
};

// The options of the program: the setup folder is the folder of
// `eseguibile`; folders and programs of the user running it.
OpzioniInstallatore OpzioniDaAmbiente(const std::filesystem::path& eseguibile, std::vector<std::string> argomenti);

// A label that answers a click (the links and the flags).
class EtichettaLink final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class FinInstallatore;

// What the pages share (the program-wide state of the installer).
struct StatoInstallatore {
    OpzioniInstallatore Opzioni;
    Traduttore Testi;
    std::vector<ListaLinguaggi> Linguaggi;
    std::vector<ListaOggetti> Oggetti;
    std::vector<ListaOggetti> OggettiScelti;
    std::filesystem::path DirProg, DirDati;
    bool Aggiornamento = false;

    QString t(const char* codice) const;
};

class TFinMain final : public QWidget {
    Q_OBJECT
public:
    TFinMain(StatoInstallatore& s, FinInstallatore& fin);
    void AssegnaLingua(int n);
    void AssegnaProgrammi();
    void Traduzione();

    QLabel* LB_Titolo = nullptr;
    std::vector<QCheckBox*> CB_Prog;
    EtichettaLink* ImgLangITA = nullptr;
    EtichettaLink* ImgLangENG = nullptr;
    QLabel* ImgProg = nullptr;
    EtichettaLink* LB_Installa = nullptr;
    EtichettaLink* LB_Librerie = nullptr;
    QLabel* LB_EsitoLibrerie = nullptr;  // the outcome of each support-tool step
    QPushButton* Btn_Esci = nullptr;
    QLabel* LbSplash = nullptr;
    QLabel* ImgSplash = nullptr;

    bool LibrerieInCorso() const { return lavoro_.joinable(); }

private:
    void installaLibrerie();
    StatoInstallatore& s_;
    FinInstallatore& fin_;
    std::thread lavoro_;

public:
    ~TFinMain() override;
};

class TFinLicenza final : public QWidget {
    Q_OBJECT
public:
    TFinLicenza(StatoInstallatore& s, FinInstallatore& fin);
    void Traduzione();

    QLabel* LB_Titolo = nullptr;
    QPlainTextEdit* MemoLicenza = nullptr;
    QRadioButton* RB_Accetto = nullptr;
    QRadioButton* RB_NonAccetto = nullptr;
    QPushButton* Btn_Stampa = nullptr;
    QPushButton* Btn_Annulla = nullptr;
    QPushButton* Btn_Avanti = nullptr;
    QLabel* LbSplash = nullptr;
    QLabel* ImgSplash = nullptr;

private:
    void stampa();
    StatoInstallatore& s_;
};

class TFinDestinazione final : public QWidget {
    Q_OBJECT
public:
    TFinDestinazione(StatoInstallatore& s, FinInstallatore& fin);
    // Translates and finds the installed copies afresh.
    void Mostra();
    void Traduzione();

    QLabel* LB_Titolo = nullptr;
    QLabel* LB_Descr = nullptr;
    QTreeWidget* LV_ElencoProgrammi = nullptr;
    QLabel* LB_Operazione = nullptr;
    QRadioButton* RB_Nuova = nullptr;
    QRadioButton* RB_Aggiorna = nullptr;
    QLabel* LB_DirProg = nullptr;
    QLineEdit* TE_DirProg = nullptr;
    QPushButton* Btn_SfogliaDirProg = nullptr;
    QLabel* LB_DirDati = nullptr;
    QLineEdit* TE_DirDati = nullptr;
    QPushButton* Btn_SfogliaDirData = nullptr;
    QPushButton* Btn_Indietro = nullptr;
    QPushButton* Btn_Avanti = nullptr;
    QLabel* LbSplash = nullptr;
    QLabel* ImgSplash = nullptr;

private:
    void applica(const StatoDestinazione& st);
    void operazione();
    StatoInstallatore& s_;
    std::vector<CopiaTrovata> copie_;
    StatoDestinazione stato_;
};

class TFinSovrascrivi final : public QWidget {
    Q_OBJECT
public:
    TFinSovrascrivi(StatoInstallatore& s, FinInstallatore& fin);
    void Mostra(std::vector<Domanda>* domande);
    void Traduzione();

    QLabel* LB_Titolo = nullptr;
    QLabel* LB_Descr = nullptr;
    QListWidget* LV_Domande = nullptr;
    EtichettaLink* LB_SelDefault = nullptr;
    EtichettaLink* LB_SelTutto = nullptr;
    EtichettaLink* LB_DeSelTutto = nullptr;
    QPushButton* Btn_Avanti = nullptr;
    QLabel* LbSplash = nullptr;
    QLabel* ImgSplash = nullptr;

signals:
    void risposto();

private:
    StatoInstallatore& s_;
    std::vector<Domanda>* domande_ = nullptr;
};

class TFinInstallazione final : public QWidget {
    Q_OBJECT
public:
    TFinInstallazione(StatoInstallatore& s, FinInstallatore& fin);
    ~TFinInstallazione() override;
    // Translates and starts the installation.
    void Avvia();
    void Traduzione();
    void AggiornaAvanzamento(const QString& nome, const QString& tipo, int percento);
    // After the overwrite questions: the copy goes on with the answers.
    void Continua() { copia(); }
    bool Finita() const { return finita_; }
    const Installazione* Lavoro() const { return lavoro_.get(); }

    QLabel* LB_Titolo = nullptr;
    QLabel* LB_Descr = nullptr;
    QLabel* LB_Nome = nullptr;
    QLabel* LB_NomeFile = nullptr;
    QLabel* LB_Tipo = nullptr;
    QLabel* LB_TipoFile = nullptr;
    QProgressBar* PB_Progresso = nullptr;
    QLabel* LB_Percentuale = nullptr;
    QLabel* LB_Completata = nullptr;
    QPlainTextEdit* MemoErrori = nullptr;
    QPushButton* Btn_Fine = nullptr;
    QLabel* LbSplash = nullptr;
    QLabel* ImgSplash = nullptr;

private:
    void dopoPreparazione(bool ok);
    void copia();
    void fine();
    StatoInstallatore& s_;
    FinInstallatore& fin_;
    std::unique_ptr<Installazione> lavoro_;
    std::thread thread_;
    bool finita_ = false;
};

class FinInstallatore final : public QWidget {
    Q_OBJECT
public:
    explicit FinInstallatore(StatoInstallatore stato);
    ~FinInstallatore() override;

    void ApriLicenza();
    void ApriDestinazione();
    void ApriInstallazione();
    void ApriSovrascrivi(std::vector<Domanda>* domande);
    void Indietro();
    QWidget* PaginaCorrente() const;

    StatoInstallatore Stato;
    TFinMain* FinMain = nullptr;
    TFinLicenza* FinLicenza = nullptr;
    TFinDestinazione* FinDestinazione = nullptr;
    TFinInstallazione* FinInstallazione = nullptr;
    TFinSovrascrivi* FinSovrascrivi = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QStackedWidget* pile_ = nullptr;
    std::vector<QWidget*> catena_;
    bool primaVolta_ = true;
};

// Reads the setup folder and builds the window; nullptr (the installer ends
// showing nothing) when Inst.lan has no entry or List.lst is missing.
std::unique_ptr<FinInstallatore> CreaInstallatore(OpzioniInstallatore opzioni);

} // namespace velkor::inst
