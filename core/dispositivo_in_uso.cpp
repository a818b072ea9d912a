/*
 * Holds one program-wide check function in an atomic pointer and forwards every fitted-device
 * question to it, answering false while none is set.
 */
#include "core/dispositivo_in_uso.h"

#include <atomic>

namespace velkor {

namespace {

std::atomic<ControlloDispositivoInUso> controlloInUso{nullptr};

} // namespace

void ImpostaControlloDispositivoInUso(ControlloDispositivoInUso controllo) { controlloInUso.store(controllo); }

bool DispositivoMontato(TAttrezzo& Attrezzo, const ContestoEdizione& ctx, LatoDispositivo Lato,
                        std::string_view Categoria, std::string_view NomeProprio)
{
    // Loaded once, so the pointer tested is the pointer called even if another thread clears it in
    // between.
    const ControlloDispositivoInUso c = controlloInUso.load();
    return c != nullptr && c(Attrezzo, ctx, Lato, Categoria, NomeProprio);
}

} // namespace velkor
