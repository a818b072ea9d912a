// The job manager page (page 5): its areas, the rows of the job files, the
// selected row's summary, scrolling and selection by touch. The page object
// is built and changed by the job routines (computation thread), drawn by
// the drawing thread and touched from the window thread: all of them go
// through PaginaJobMan, which holds the object under one lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/rettangoli.h"

namespace velkor {

struct CJMRigaJob {
    TRect RectRiga;     // before scrolling
    std::string Job;    // file name without extension
    int StatoLav = 0;   // -1 demo, 0 not started, 1 running, 2 finished
    bool Selected = false;
    bool Current = false;
};

// The summary of the selected job, as texts.
struct CViewDataWork {
    std::string Nome, Campo, Lavoraz, Modal, Fase, ToolName, ToolType, DimTool, Data, Durata, AreaFatta, AreaTot;
    int Pass = 0;
    void Svuota() { *this = CViewDataWork{}; }
};

struct CJobManArea {
    TRect AreaTot, AreaJobLst, AreaJobScroll, AreaJobData, AreaJobPrev, AreaJobNext;
    std::vector<CJMRigaJob> LstJob;
    int CurJob = -1;
    int CurSel = -1;
    int Space = 5;
    int JobFirstVisible = 0;
    int JobTopY = 0;
    int JobHLine = 50;
    int MouseX = 0;
    int MouseY = 0;
    CViewDataWork ViewDataWork;
    bool DatiJobOk = false; // the selected job was made in the program's mode

    // The areas inside the drawing panel `p`.
    void CalcolaAree(const TRect& p);
    // Row i gets top AreaJobLst.Top + Space + i x JobHLine.
    void RicalcolaAree();
    // JobFirstVisible from CurJob and the rows that fit; JobTopY follows.
    void CalcolaPrimoVisibile();
    // Rows that fit in the list area.
    int RigheVisibili() const { return JobHLine > 0 ? AreaJobLst.Height() / JobHLine : 0; }
    bool SelezioneValida() const { return CurSel >= 0 && CurSel < static_cast<int>(LstJob.size()); }

    // A touch: scrolls with the previous and next areas, selects a row in
    // the list. The sound to play (101 click, 200 refused, 0 none) and the
    // row whose summary must be loaded (-1 none).
    struct EsitoTocco {
        int Suono = 0;
        int Carica = -1;
    };
    EsitoTocco Intercept(int X, int Y);
};

// The page object as the threads share it.
class PaginaJobMan {
public:
    // Runs `f` on the page under the lock; nothing when the page is closed.
    // False when there was no page.
    bool Con(const std::function<void(CJobManArea&)>& f);
    void Apri(std::unique_ptr<CJobManArea> area);
    void Chiudi();
    bool Aperta() const;

private:
    mutable std::mutex m_;
    std::unique_ptr<CJobManArea> area_;
};

} // namespace velkor
