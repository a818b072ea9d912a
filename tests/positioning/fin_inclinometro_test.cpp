// labels: tilt threads
//
// The inclinometer's device page over a fixture port list: a stored port
// that is gone is replaced (skipping a first COM1), a chosen port and a new
// speed restart the thread with the right stored value, the captions follow
// the second antenna, and each device leads to its calibration page.
#include "positioning/fin_inclinometro.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "core/attrezzo.h"
#include "core/impostazioni.h"
#include "positioning/inclinometro_gen.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

class PaginaInclinometro : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("velkor_fin_incl_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(root_ / "sys" / "class" / "tty");
        fs::create_directories(root_ / "dev");
        src_.sysRoot = root_ / "sys";
        src_.devRoot = root_ / "dev";
        tty("ttyS0", "serial8250");
        tty("ttyUSB0", "ftdi_sio");

        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->GPSPort_1 = "COM9";
        t->InclinometroDev.Porta = "COM3";
        tutti.push_back(std::move(t));
        attrezzo_.Sostituisci(std::move(tutti), 0);

        env_ = std::make_unique<DeviceIoEnv>(imp_, root_);
        pool_ = std::make_unique<TPorteUsate>(*env_);
        gest_ = std::make_unique<TGestioneInclinazione>(*pool_);
    }
    void TearDown() override
    {
        gen_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void tty(const std::string& name, const std::string& driver)
    {
        const fs::path t = root_ / "sys" / "class" / "tty" / name;
        fs::create_directories(t / "device");
        fs::create_directories(root_ / "sys" / "drivers" / driver);
        fs::create_symlink(root_ / "sys" / "drivers" / driver, t / "device" / "driver");
        std::ofstream(root_ / "dev" / name).put('x');
    }
    void nomi(const std::string& primo, const std::string& secondo)
    {
        src_.config.aliases = {{primo, (root_ / "dev" / "ttyS0").string()},
                               {secondo, (root_ / "dev" / "ttyUSB0").string()}};
    }
    void crea(ModelliInclinometro m)
    {
        TInclinometroGen::Dipendenze d;
        d.Porte = pool_.get();
        d.GestIncl = gest_.get();
        d.Attrezzo = &attrezzo_;
        d.Modelli = [m] { return m; };
        d.DoppioGPSAttivo = [this] { return doppio_.load(); };
        gen_ = std::make_unique<TInclinometroGen>(std::move(d));
        gen_->AttivaThread();
    }
    const TInclinometroDev& dev() { return (corrente_ = attrezzo_.Corrente())->InclinometroDev; }

    fs::path root_;
    SorgentePorte src_;
    TAttrezzo attrezzo_;
    std::shared_ptr<const TDatiAttrezzo> corrente_;
    Impostazioni imp_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
    std::unique_ptr<TGestioneInclinazione> gest_;
    std::atomic<bool> doppio_{false};
    std::unique_ptr<TInclinometroGen> gen_;
};

TEST_F(PaginaInclinometro, AStoredPortThatIsGoneIsReplaced)
{
    struct Caso {
        const char* primo;
        const char* secondo;
        const char* porta;
        const char* dopo;
        int indice;
    };
    for (const Caso c : {Caso{"COM1", "COM4", "COM7", "COM4", 1}, Caso{"com1", "COM4", "COM7", "COM4", 1},
                         Caso{"COM2", "COM4", "COM7", "COM2", 0}, Caso{"COM2", "COM4", "COM4", "COM4", 1}}) {
        nomi(c.primo, c.secondo);
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { t.InclinometroDev.Porta = c.porta; });
        crea({.VG50 = true});
        std::vector<ColoreRiavvio> colori;
        TFinInclinometro p(attrezzo_, *gen_, src_, [&](ColoreRiavvio k) { colori.push_back(k); });
        p.Mostra();
        EXPECT_EQ(p.Porte().size(), 2U) << c.primo;
        EXPECT_EQ(dev().Porta, c.dopo) << c.primo << " " << c.porta;
        EXPECT_EQ(p.IndicePorta(), c.indice);
        const bool sostituita = std::string(c.porta) != c.dopo;
        EXPECT_EQ(colori.size(), sostituita ? 3U : 0U) << "the thread restarts only for a replaced port";
        EXPECT_TRUE(gen_->ThreadAttivo());
    }
}

TEST_F(PaginaInclinometro, AChosenPortRestartsTheThreadOnIt)
{
    nomi("COM2", "COM4");
    crea({.RS485 = true});
    std::vector<ColoreRiavvio> colori;
    TFinInclinometro p(attrezzo_, *gen_, src_, [&](ColoreRiavvio k) { colori.push_back(k); });
    p.Mostra();
    colori.clear();
    p.ScegliPorta(1);
    EXPECT_EQ(dev().Porta, "COM4");
    EXPECT_EQ(colori, (std::vector<ColoreRiavvio>{ColoreRiavvio::Oliva, ColoreRiavvio::Verde, ColoreRiavvio::Normale}));
    EXPECT_TRUE(gen_->PortaNonSimulata("com4:"));
    EXPECT_FALSE(gen_->PortaNonSimulata("COM2"));
    p.ScegliPorta(7); // outside the list: nothing
    EXPECT_EQ(dev().Porta, "COM4");
}

TEST_F(PaginaInclinometro, TheSpeedIsStoredAtTheDevicesIndex)
{
    for (const auto& [m, indice] : {std::pair{ModelliInclinometro{.B2020 = true}, 1},
                                    std::pair{ModelliInclinometro{.VG50 = true}, 0}}) {
        attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) { t.InclinometroDev.BaudRate = {115200, 9600}; });
        crea(m);
        TFinInclinometro p(attrezzo_, *gen_, src_);
        EXPECT_EQ(p.BaudAttuale(), indice == 1 ? "9600" : "115200");
        EXPECT_FALSE(p.ListaBaud().empty());
        p.ImpostaBaud("38400");
        EXPECT_EQ(dev().BaudRate[static_cast<std::size_t>(indice)], 38400);
        EXPECT_EQ(dev().BaudRate[static_cast<std::size_t>(1 - indice)], indice == 1 ? 115200 : 9600);
        EXPECT_TRUE(gen_->ThreadAttivo());
    }
}

TEST_F(PaginaInclinometro, CaptionsAndCalibrationPagesByDevice)
{
    crea({.VG50 = true});
    TFinInclinometro p(attrezzo_, *gen_, src_);
    EXPECT_EQ(p.Titolo(), "Inclinometer");
    EXPECT_FALSE(p.SecondarioVisibile());
    EXPECT_EQ(p.CaptionPrincipale(), "Center the bubble");
    doppio_ = true;
    EXPECT_TRUE(p.SecondarioVisibile());
    EXPECT_EQ(p.CaptionPrincipale(), "Center the bubble (GPS1)");
    EXPECT_EQ(p.CaptionSecondario(), "Center the bubble (GPS2)");
    const std::vector<std::string> indirizzi{"0", "1", "2", "3", "4", "5"};
    const std::vector<std::string> assi{"", "X", "Y"};
    EXPECT_EQ(p.LivelloSecondario(), (PaginaLivello{PaginaLivello::Tipo::Gradi, 12, 0, indirizzi, assi}));

    using T = PaginaLivello::Tipo;
    struct Caso {
        ModelliInclinometro m;
        T pagina;
        int sub;
        std::size_t sx;
        std::size_t dx;
    };
    for (const Caso c : {Caso{{.VG50 = true}, T::Gradi, 0, 6, 3}, Caso{{.RS485 = true}, T::Gradi, 1, 27, 27},
                         Caso{{.B2020 = true}, T::Gradi, 1, 0, 0}, Caso{{.A2020 = true}, T::Grezzi, 0, 0, 0},
                         Caso{{.A2019 = true}, T::Grezzi, 0, 0, 0}}) {
        crea(c.m);
        TFinInclinometro q(attrezzo_, *gen_, src_);
        const PaginaLivello l = q.LivelloPrincipale();
        EXPECT_EQ(l.Pagina, c.pagina);
        EXPECT_EQ(l.TipoPagina, 11);
        EXPECT_EQ(l.SubTipo, c.sub);
        EXPECT_EQ(l.ListaSx.size(), c.sx);
        EXPECT_EQ(l.ListaDx.size(), c.dx);
        EXPECT_EQ(q.SecondarioVisibile(), c.m.VG50) << "only the VG50 has a secondary";
    }
}

} // namespace
} // namespace velkor
