// labels: mapview
//
// The new-job page's name band: the name is drawn in its box only while the
// window's entry box is not over it (else the name showed twice, the box's
// and the drawn one beside it), and the entry box's place is exactly the
// drawn box.
#include "display/new_job_disegno.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "display/draw_surface.h"
#include "display/recording_canvas.h"

using namespace velkor;

namespace {

namespace fs = std::filesystem;

TEST(NewJobDisegno, TheNameIsDrawnOnceWhetherTheEntryBoxIsOpenOrNot)
{
    const fs::path dir = fs::temp_directory_path() / ("velkor_njd_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        ProgramState p;
        Impostazioni st(dir / "VELKOR.INI");
        TViewPorta vp;
        vp.ImpostaDimensioniClient(1024, 768);
        const TRect pannello = vp.Pannelli()->Pnl_Disegno.Area;
        const CNewJobArea a = CNewJobArea::Create(pannello, ContestoNewJob{}, p, st, 0);
        // The entry box goes exactly where the page draws the name's box.
        EXPECT_EQ(CNewJobArea::RettangoloNome(pannello), a.RecLavoro);

        const std::string nome = "2026_12_17_21_50";
        const struct {
            bool aperto;
            int volte;
        } casi[] = {{false, 1}, {true, 0}};
        for (const auto& c : casi) {
            auto canvas = std::make_unique<RecordingCanvas>();
            RecordingCanvas* rec = canvas.get();
            DrawSurface s(vp, std::move(canvas));
            s.BmpXVG().resize(1024, 768);
            s.InizioFrame();
            statoShell().NomeLavoroAperto.store(c.aperto);
            DisegnaNewJobFV(s, a, nome);
            int volte = 0;
            for (const RecordedCall& t : rec->callsOf("text"))
                volte += t.text == nome ? 1 : 0;
            EXPECT_EQ(volte, c.volte) << (c.aperto ? "entry box open" : "entry box closed");
        }
        statoShell().NomeLavoroAperto.store(false);
    }
    fs::remove_all(dir);
}

} // namespace
