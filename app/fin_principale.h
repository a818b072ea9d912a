// The main window (TFinPrincipale): one full-screen widget showing the frame
// the drawing thread publishes, the job-name box of the new-job page, and
// the four timers. Every event goes to MainShell (core/main_shell.h); the
// window only carries out what the shell asks (FinestraShell) and tells the
// drawing thread its size (FrameHost).
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/main_shell.h"
#include "display/draw_thread.h"
#include "display/frame_presenter.h"

class QLineEdit;
class QTimer;

namespace velkor {

struct TApp;

class TFinPrincipale final : public QWidget, public FinestraShell, public FrameHost {
    Q_OBJECT
public:
    TFinPrincipale(TApp& app, FramePresenter& presenter, ShellHooks hooks, std::string titoloEdizione,
                   std::vector<std::string> argomenti, QWidget* parent = nullptr);
    ~TFinPrincipale() override;

    MainShell& Shell() { return *shell_; }
    // The splash picture (the edition's start picture), set before showing.
    void ImpostaImmagineApertura(QImage immagine) { apertura_ = std::move(immagine); }

    // FinestraShell
    void ImpostaTimer(TimerShell timer, bool attivo, std::uint32_t intervalloMs) override;
    void ImpostaTitolo(const std::string& titolo) override;
    void ImpostaOpacita(int alfa) override;
    void CursoreAttesa(bool attivo) override;
    void Chiudi() override;
    void MostraNomeLavoro(bool visibile) override;
    std::optional<std::string> ChiediLettera(const std::string& caption, const std::string& prompt,
                                             const std::string& proposta) override;
    void MostraSplash() override;
    void Posiziona(bool videoMode) override;
    bool MostraAvvertenze() override;
    double AggiornaValoreDouble(const ParametriValore& p) override;
    std::optional<std::filesystem::path> FileTraduzioni() override;

    // FinestraShell and FrameHost: the client size, safe from any thread.
    std::pair<int, int> DimensioniClient() const override;

    QLineEdit* EdWorkName = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The drawing thread asks for a repaint through this, never through a
    // window that may be gone.
    struct Ridisegno {
        std::mutex m;
        QWidget* finestra = nullptr;
    };

    TApp& app_;
    FramePresenter& presenter_;
    std::unique_ptr<MainShell> shell_;
    std::array<QTimer*, 4> timer_{};
    std::shared_ptr<Ridisegno> ridisegno_;
    std::atomic<int> w_{1024};
    std::atomic<int> h_{768};
    bool attesa_ = false;
    QImage apertura_;
};

} // namespace velkor
