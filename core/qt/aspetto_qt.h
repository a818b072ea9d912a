// What the small windows of the core share: the panel colour, colours of
// the drawn screen as Qt colours, the large touch buttons, and the
// translucent panel that lets only the controls float over the map.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

#include "core/colori_vista.h"

namespace velkor {

// The light-green panel of the value editor, the chooser and the question.
inline constexpr Colore kVerdeChiaroPannello = 0x90EE90;

// A 0x00BBGGRR colour as a Qt colour.
inline QColor coloreQt(Colore c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

inline QString testoQt(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string testoStd(const QString& s)
{
    return s.toUtf8().toStdString();
}

// A square touch button with a large caption; it plays the click sound.
QPushButton* BottoneTocco(QWidget* parent, const QString& nome, const QString& testo, int lato = 64);

// Paints the window's panel in `colore`, or leaves it transparent (only the
// controls show) when `trasparente`; without a compositor the panel is
// painted opaque instead.
void ImpostaPannello(QWidget* finestra, Colore colore, bool trasparente);

// The click sound of every button (101).
void SuonoClick();

} // namespace velkor
