// The section box window and the disease window: show TFinGestSezioni and
// TFinSettaggiMalattie (tools/fin_gest_sezioni.h).
#pragma once

#include <QDialog>

#include <filesystem>
#include <memory>
#include <vector>

#include "tools/fin_gest_sezioni.h"
#include "tools/qt/pagine_dispositivo.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace velkor {

class TFinGestSezioniDialog final : public QDialog {
    Q_OBJECT
public:
    TFinGestSezioniDialog(DipendenzeFinSezioni d, std::filesystem::path dirDrv, int sezioni,
                          QWidget* parent = nullptr);

private:
    void aggiorna();

    TFinGestSezioni modello_;
    std::filesystem::path dirDrv_;
    int sezioni_ = 0;
    TAttrezzo* attrezzo_ = nullptr;
    // The port controls shared by the device windows.
    std::unique_ptr<VistaPortaIndirizzo> porta_;
    QLabel* LbIcoSectPorta = nullptr;
    QComboBox* CbSectPorta = nullptr;
    QPushButton* ImgSetSectBaudRate = nullptr;
    QLabel* LbIcoSectIndir = nullptr;
    QComboBox* CbSectIndir = nullptr;
    QLabel* LbMaladyManager = nullptr;
    QPushButton* ImgSetMaladyManager = nullptr;
};

class TFinSettaggiMalattieDialog final : public QDialog {
    Q_OBJECT
public:
    TFinSettaggiMalattieDialog(TAttrezzo& attrezzo, std::filesystem::path dirDrv, int sezioni,
                               QWidget* parent = nullptr);

private:
    void sfoglia(int pagine);

    TFinSettaggiMalattie modello_;
    GrigliaMalattie griglia_;
    QWidget* pannello_ = nullptr;
    QWidget* vista_ = nullptr;
    QPushButton* indietro_ = nullptr;
    QPushButton* avanti_ = nullptr;
    // The controls of each section, looked up by position, not by name.
    std::vector<QComboBox*> nomi_;
    std::vector<QPushButton*> colori_;
};

// Create the window, show it modally, free it.
int F_SetGestSezioni(DipendenzeFinSezioni d, const std::filesystem::path& dirDrv, int sezioni,
                     QWidget* parent = nullptr);
int F_SettaggiMalattie(TAttrezzo& attrezzo, const std::filesystem::path& dirDrv, int sezioni,
                       QWidget* parent = nullptr);

} // namespace velkor
