// labels: webcam threads
// The webcam view with a fake capture kit: which devices are the cameras,
// the layouts of the two views and their sizes, the state machine's
// requests (one asked for with no camera is said), unplugging and switching
// off, and whole frames only while a camera sends and the drawing takes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/webcam.h"
#include "peers/camera_finta.h"

namespace velkor {
namespace {

using testpeers::StatoCamereFinte;

TEST(Webcam, CamerasAreTheNamedDevicesInTheirPlaces)
{
    const std::vector<std::pair<std::vector<std::string>, std::array<int, 2>>> casi = {
        {{}, {-1, -1}},
        {{"Integrated Webcam"}, {0, -1}},
        {{"HD capture", "Integrated Webcam: Integrated C", "USB Camera"}, {1, 2}},
        {{"USB Camera", "USB Camera", "USB Camera"}, {0, 1}},
        {{"metadata", "Logitech"}, {-1, -1}},
    };
    for (const auto& [nomi, attesi] : casi)
        EXPECT_EQ(CamereWebcam(nomi), attesi) << (nomi.empty() ? "" : nomi.front());
}

class WebcamFinta : public ::testing::Test {
protected:
    void SetUp() override
    {
        stato_ = std::make_shared<StatoCamereFinte>();
        w_ = std::make_unique<TWebcam>(std::make_shared<testpeers::SorgenteFinta>(stato_),
                                       [] { return std::pair<int, int>{800, 600}; }, true);
    }
    void nomi(std::vector<std::string> n)
    {
        std::lock_guard l(stato_->m);
        stato_->Nomi = std::move(n);
    }
    std::shared_ptr<StatoCamereFinte> stato_;
    std::unique_ptr<TWebcam> w_;
};

TEST_F(WebcamFinta, ViewsLayOutTheirCamerasAndStopThem)
{
    // One camera, after another capture device: view 1 at the left of the
    // centred pair.
    int avvisi = 0;
    w_->NessunaCamera = [&avvisi] { ++avvisi; };
    nomi({"HD capture", "Integrated Webcam"});
    w_->Passo();
    EXPECT_EQ(w_->Fase(), 0) << "nothing requested";
    w_->Richiedi();
    w_->Passo();
    EXPECT_EQ(w_->Fase(), 1);
    EXPECT_EQ(stato_->Attive.load(), 1);
    auto [a, b] = w_->Anteprime();
    EXPECT_EQ(a, (TRect{(800 - 2 * 160) / 2, 0, (800 - 2 * 160) / 2 + 160, 120}));
    EXPECT_EQ(b, TRect{});
    // A touch on its picture: view 2, restarted at the first size that
    // covers the map, centred.
    w_->ImpostaCamera(0);
    w_->ImpostaFase(-2);
    w_->Passo();
    EXPECT_EQ(w_->Fase(), 2);
    EXPECT_EQ(w_->SubFase(), 0);
    EXPECT_EQ(stato_->Avvii.load(), 2);
    EXPECT_EQ(w_->Anteprime().first, (TRect{(800 - 1280) / 2, (600 - 960) / 2, (800 - 1280) / 2 + 1280, (600 - 960) / 2 + 960}));
    // Unplugged: back to view 0 at the next tick, nothing running.
    nomi({"HD capture"});
    w_->Passo();
    EXPECT_EQ(w_->Fase(), 0);
    EXPECT_EQ(stato_->Attive.load(), 0);
    EXPECT_EQ(avvisi, 0) << "a view that ends is no request without a camera";
    // The view asked for with no camera: nothing shown, said once.
    w_->Richiedi();
    w_->Passo();
    w_->Passo();
    EXPECT_EQ(w_->Fase(), 0);
    EXPECT_EQ(avvisi, 1);

    // Two cameras, no size as large as the map: the large view shows the
    // touched camera at its own size at the top-left corner, only it runs.
    {
        std::lock_guard l(stato_->m);
        stato_->Dimensioni = {{160, 120}, {640, 480}};
    }
    nomi({"USB Camera", "Integrated Webcam"});
    w_->Richiedi();
    w_->Passo();
    EXPECT_EQ(stato_->Attive.load(), 2);
    const auto [p0, p1] = w_->Anteprime();
    EXPECT_EQ(p0.Left, (800 - 320) / 2);
    EXPECT_EQ(p1.Left, 160 + (800 - 320) / 2);
    w_->ImpostaCamera(1);
    w_->ImpostaFase(-2);
    w_->Passo();
    EXPECT_EQ(stato_->Attive.load(), 1);
    EXPECT_FALSE(w_->SlotAvviato(0));
    EXPECT_TRUE(w_->SlotAvviato(1));
    EXPECT_EQ(stato_->DimensioniScelte.back(), -1);
    // Switched off: the view goes and the camera stops.
    w_->Abilitazione(false);
    EXPECT_EQ(w_->Fase(), 0);
    EXPECT_EQ(stato_->Attive.load(), 0);
}

TEST_F(WebcamFinta, TheDrawingTakesWholeFramesOnly)
{
    nomi({"USB Camera"});
    w_->Richiedi();
    w_->Passo();
    ASSERT_EQ(stato_->Attive.load(), 1);
    // The drawing thread takes what waits while the camera sends.
    int presi = 0, interi = 0;
    std::shared_ptr<const FotogrammaWebcam> ultimo;
    std::jthread disegno([&] {
        const auto fine = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (presi < 100 && std::chrono::steady_clock::now() < fine) {
            if (auto q = w_->Prendi(0); q && q->Immagine && q->Immagine != ultimo) {
                ultimo = q->Immagine;
                ++presi;
                interi += testpeers::FotogrammaIntero(*q->Immagine) ? 1 : 0;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    disegno.join();
    EXPECT_EQ(presi, 100);
    EXPECT_EQ(interi, presi);
    w_->FermaCamere();
    EXPECT_EQ(stato_->Attive.load(), 0);
    EXPECT_FALSE(w_->Prendi(0).has_value());
}

} // namespace
} // namespace velkor
