// The trial-plot seeder's two windows: the layout editor of the machine
// passes or of the plots (devices/pandrel_layout.h holds its rules), and the
// seeder's board settings (address, single or double pulse, board kind).
// Both change the settings of the current implement in memory; the tool
// window saves the tool list.
#pragma once

#include <functional>

class QWidget;

namespace velkor {

class TAttrezzo;
class TDspPandrelDev;

// The layout editor, modal: `blocco` the machine passes, otherwise the
// plots; `soloLettura` shows them without letting them change. True when
// saved into `dev`.
bool F_PandrelFinestra(TDspPandrelDev& dev, bool blocco, bool soloLettura, QWidget* parent = nullptr);
// The layout editor for the current implement of `attrezzo`.
void F_PandrelFinestraAttrezzo(TAttrezzo& attrezzo, bool blocco, bool soloLettura, QWidget* parent = nullptr);

// The settings window, modal, for the current implement; `riavvia` stops
// and starts the seeder (it reads the board's address at its start).
void F_SetDspPandrel(TAttrezzo& attrezzo, const std::function<void()>& riavvia, QWidget* parent = nullptr);

// The five board addresses the window offers.
inline constexpr const char* kIndirizziPandrel[] = {"192.168.1.201", "192.168.1.202", "192.168.1.203",
                                                     "192.168.1.204", "192.168.1.205"};

} // namespace velkor
