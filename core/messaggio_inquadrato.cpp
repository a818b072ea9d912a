/*
 * Holds one on-screen message as an optional record behind a mutex. The setters create the record
 * on first use and overwrite only their own fields, so font, text and size can arrive in any
 * order. Readers work on a copy taken under the same lock.
 */
#include "core/messaggio_inquadrato.h"

#include <chrono>
#include <ctime>

namespace velkor {

std::uint32_t OraDelGiornoMs()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // Local time, so it drops back to 0 at midnight: 01:02:03.004 gives 3723004.
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
}

// Call with m_ already held; it takes no lock itself.
RMessageRect& MessaggioInquadratoBox::crea()
{
    if (!msg_)
        msg_.emplace();
    return *msg_;
}

bool MessaggioInquadratoBox::VKMessageControl()
{
    std::lock_guard lock(m_);
    crea();
    return true;
}

void MessaggioInquadratoBox::VKMessageFont(std::string_view name, int size, bool bold)
{
    std::lock_guard lock(m_);
    RMessageRect& m = crea();
    m.Font = RMessageFont{std::string(name), size, bold};
}

void MessaggioInquadratoBox::VKMessageRect(std::string_view testo, int x, int y, int secondi, int cont, int alfa,
                                           bool centro, bool warning, bool mantieni, Colore colLine,
                                           Colore colFill, platform::Tick ora)
{
    std::lock_guard lock(m_);
    RMessageRect& m = crea();
    m.Testo = std::string(testo);
    m.PosX = x;
    m.PosY = y;
    m.Durata = secondi;
    m.Cont = cont;
    m.Trasp = alfa;
    m.Centro = centro;
    m.Warning = warning;
    m.Mantieni = mantieni;
    m.ColLine = colLine;
    m.ColFill = colFill;
    // Font and RectW/RectH are left alone, so they carry over from one message to the next.
    m.Inizio = ora;
}

void MessaggioInquadratoBox::VKMessageStop()
{
    std::lock_guard lock(m_);
    // Only the text is emptied; the record stays, and none is created if there was none.
    if (msg_)
        msg_->Testo.clear();
}

void MessaggioInquadratoBox::ImpostaDimensioni(int w, int h)
{
    std::lock_guard lock(m_);
    RMessageRect& m = crea();
    m.RectW = w;
    m.RectH = h;
}

std::optional<RMessageRect> MessaggioInquadratoBox::Copia() const
{
    std::lock_guard lock(m_);
    // Empty until some setter has run.
    return msg_;
}

MessaggioInquadratoBox& MessaggioInquadrato()
{
    static MessaggioInquadratoBox box;
    return box;
}

} // namespace velkor
