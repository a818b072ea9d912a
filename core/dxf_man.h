// The DXF manager page (page 6): the drawing folder's files in one list
// (plain form) or, for tracing, the drawing groups on the left and the
// tracing files on the right; scrolling and the choice by touch. The page
// object is built by the command routines (computation thread), drawn by
// the drawing thread and touched from the window thread: all of them go
// through PaginaDxfMan, which holds the object under one lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/rettangoli.h"

namespace velkor {

struct CDxfManArea {
    TRect AreaTot;
    TRect AreaDxf1Lst, AreaDxf1Scroll, AreaDxf1Prev, AreaDxf1Next;
    TRect AreaDxf2Lst, AreaDxf2Scroll, AreaDxf2Prev, AreaDxf2Next;
    // List 1: the files (plain form) or the drawing groups (tracing form);
    // list 2: the tracing files without extension (tracing form only).
    std::vector<std::string> LstDxf1, LstDxf2;
    bool Tracciamento = false;
    int FirstDxf1 = 0;
    int FirstDxf2 = 0;
    int SelDxf = 0;
    int Space = 5;
    int DxfHLine = 50;
    int MouseX = 0;
    int MouseY = 0;

    // The areas inside the drawing panel `p`; list 2 only in the tracing
    // form.
    void CalcolaAree(const TRect& p, bool tracciamento);

    // A touch: the previous and next areas scroll their list by one row,
    // a row of list 1 is chosen. The sound to play (101 click, 200
    // refused, 0 none).
    int Intercept(int X, int Y);

    // Row SelDxf of list 1; "" when the list is empty.
    std::string Selezionato() const;
};

// The page object as the threads share it.
class PaginaDxfMan {
public:
    // Runs `f` on the page under the lock; false (and nothing run) when the
    // page is closed.
    bool Con(const std::function<void(CDxfManArea&)>& f);
    void Apri(std::unique_ptr<CDxfManArea> area);
    void Chiudi();
    bool Aperta() const;
    // Puts `area` in place of the page only while the page is open (a
    // page rebuilt on a worker never reopens a closed one).
    bool Sostituisci(std::unique_ptr<CDxfManArea> area);

private:
    mutable std::mutex m_;
    std::unique_ptr<CDxfManArea> area_;
};

} // namespace velkor
