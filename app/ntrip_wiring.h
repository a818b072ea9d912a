// The NTRIP client in the program: made at its place of the creation order
// (after the GNSS channels and their correction queues), its worker started
// with the other device threads when the client is enabled, stopped and
// joined at exit, and reached by the GNSS parser (made earlier) through a
// forwarder that stays empty until the client exists.
#pragma once

#include <memory>
#include <optional>
#include <mutex>
#include <string_view>

#include "core/credenziali.h"
#include "core/inizializza.h"
#include "positioning/ntrip_client.h"

namespace velkor {

struct ServiziProgramma;

// The parser's way to the client: the latest GGA of the main receiver, and
// whether the client runs (ContestoParser::NtripAttivo).
class InoltroNtrip {
public:
    void Imposta(TMountPoint* mp)
    {
        std::lock_guard lock(m_);
        mp_ = mp;
    }
    bool Attivo() const
    {
        std::lock_guard lock(m_);
        return mp_ != nullptr && mp_->ThreadEnabled();
    }
    void StringaDaInviare(std::string_view gga)
    {
        std::lock_guard lock(m_);
        if (mp_ != nullptr)
            mp_->ImpostaStringaDaInviare(gga);
    }
    // The client's state for the information page; nullopt without one.
    std::optional<StatoNtrip> Stato() const
    {
        std::lock_guard lock(m_);
        if (mp_ == nullptr)
            return std::nullopt;
        return mp_->Stato();
    }

private:
    mutable std::mutex m_;
    TMountPoint* mp_ = nullptr;
};

struct ServiziNtrip {
    std::unique_ptr<ArchivioCredenziali> Credenziali;
    std::unique_ptr<TMountPoint> MountPoint;
    InoltroNtrip Inoltro;
};

// The steps "MountPoint" (create and Importa) and "ThreadMountPoint"
// (start when enabled, stop and wait at exit).
void RegistraNtrip(RegistroSistema& r, ServiziProgramma& s);

} // namespace velkor
