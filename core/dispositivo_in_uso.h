// The fitted-device check every device family makes when it starts: is the
// family's own device, of its category, in one of the current tool's
// slots? The rules live with the device name lists (tools/), which the
// device libraries do not link, so the program hands the check in at
// start-up (ImpostaControlloDispositivoInUso); until it does, and after
// exit, every device reads as not fitted.
#pragma once

#include <string_view>

namespace velkor {

class TAttrezzo;

// What the lists depend on besides the tool: the edition letter (VKLettera),
// the working mode (VKModalita: 6 pile driver, 8 pile driver without tractor)
// and the pile-row passes switch (VKPiantaPaliPassate: 0 in mode 8 or while
// the pile-driver board thread runs, else +1 on, -1 off).
struct ContestoEdizione {
    char Lettera = 0;
    int Modalita = 0;
    int PiantaPaliPassate = 0;
};

// Which side of the tool a family's devices sit on.
enum class LatoDispositivo { Trattore, Attrezzo };

// The check's shape: `NomeProprio` of `Categoria` on side `Lato` of the
// current tool of `Attrezzo`. The check may bring a slot's spelling in line
// with `NomeProprio` and publish that to the tool list.
using ControlloDispositivoInUso = bool (*)(TAttrezzo& Attrezzo, const ContestoEdizione& ctx, LatoDispositivo Lato,
                                          std::string_view Categoria, std::string_view NomeProprio);

// Set by the program before any family is created; nullptr takes it away.
void ImpostaControlloDispositivoInUso(ControlloDispositivoInUso controllo);

// The check as the families ask it; false (not fitted) while none is set.
bool DispositivoMontato(TAttrezzo& Attrezzo, const ContestoEdizione& ctx, LatoDispositivo Lato,
                        std::string_view Categoria, std::string_view NomeProprio);

} // namespace velkor
