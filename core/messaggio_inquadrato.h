// The framed message at the top of the map: a mailbox that any thread posts
// to and the drawing thread reads every frame (it shows the message and
// clears it when its time is over).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/colori_vista.h"
#include "platform/clock.h"

namespace velkor {

struct RMessageFont {
    std::string Name;
    int Size = 0;
    bool Bold = false;

    bool operator==(const RMessageFont&) const = default;
};

struct RMessageRect {
    std::string Testo;  // empty: nothing shown
    int PosX = 0;
    int PosY = 0;
    int RectW = 0;  // set by the drawing side
    int RectH = 0;
    int Cont = 0;
    int Trasp = 255;      // alpha 0..255
    int Durata = 0;       // seconds
    // The monotonic tick (ms) when it was posted: the time-out holds across
    // midnight.
    platform::Tick Inizio = 0;
    bool Centro = false;
    bool Warning = false;
    bool Mantieni = false;
    Colore ColLine = 0;
    Colore ColFill = 0;
    RMessageFont Font;

    bool operator==(const RMessageRect&) const = default;
};

// Milliseconds since local midnight.
std::uint32_t OraDelGiornoMs();

class MessaggioInquadratoBox {
public:
    // VKMessageControl: creates the message and its font when missing;
    // true when it exists (always, once called).
    bool VKMessageControl();
    void VKMessageFont(std::string_view name, int size, bool bold);
    // Posts a message: every field set, Inizio := `ora` (monotonic tick, ms).
    void VKMessageRect(std::string_view testo, int x, int y, int secondi, int cont, int alfa, bool centro,
                       bool warning, bool mantieni, Colore colLine, Colore colFill,
                       platform::Tick ora = platform::systemClock().now());
    // Empties the text (hides the message).
    void VKMessageStop();
    // The drawing side writes the size it drew.
    void ImpostaDimensioni(int w, int h);

    // A copy; nullopt until the message was first made.
    std::optional<RMessageRect> Copia() const;

private:
    RMessageRect& crea();  // under m_

    mutable std::mutex m_;
    std::optional<RMessageRect> msg_;
};

// The program's one framed message.
MessaggioInquadratoBox& MessaggioInquadrato();

} // namespace velkor
