/*
 * Hashes, recognises and checks the two machine secrets, holds their presets and slows down
 * repeated wrong tries. A stored text becomes a hash through SegretoDaFile, and BackoffGate
 * compares what is typed with such a hash. The presets share one mutex, while each gate has its
 * own mutex, count and pause.
 */
#include "core/machine_password.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "core/funzioni_varie.h"

namespace velkor {
namespace {

bool sodiumReady()
{
    // The static makes sodium_init run once even when threads arrive together; it returns 1 when
    // already initialised and -1 on failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

struct Presets {
    std::mutex m;
    std::string pwd;  // empty: the built-in default, hashed on first use
    std::string code;
};

Presets& presets()
{
    static Presets* p = new Presets; // used by other threads until the end
    return *p;
}

} // namespace

std::string HashSegreto(std::string_view segreto)
{
    if (segreto.empty() || !sodiumReady())
        return {};
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), segreto.data(), segreto.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return std::string(out.data());
}

bool IsHashSegreto(std::string_view testo)
{
    constexpr std::string_view prefix = crypto_pwhash_argon2id_STRPREFIX;
    // Only the prefix and the length are checked. The upper bound leaves room for the terminating
    // zero in VerificaSegreto's buffer.
    return testo.size() > prefix.size() && testo.substr(0, prefix.size()) == prefix &&
           testo.size() < crypto_pwhash_STRBYTES;
}

bool VerificaSegreto(std::string_view segreto, std::string_view hash)
{
    if (segreto.empty() || !IsHashSegreto(hash) || !sodiumReady())
        return false;
    // The verifier wants a terminated text.
    std::array<char, crypto_pwhash_STRBYTES> h{};
    std::copy(hash.begin(), hash.end(), h.begin());
    return crypto_pwhash_str_verify(h.data(), segreto.data(), segreto.size()) == 0;
}

std::string SegretoDaFile(std::string_view memorizzato)
{
    if (memorizzato.empty())
        return {};
    if (IsHashSegreto(memorizzato))
        return std::string(memorizzato);
    const std::string chiaro = Crypta(memorizzato, 0);
    if (chiaro.empty())
        return {};
    return HashSegreto(chiaro);
}

void ImpostaPresetAreaMacchina(std::string_view pwdSetMacchina, std::string_view codePwdMacchina)
{
    // Hashing takes noticeable time, so it is done before the lock is taken.
    std::string pwd = SegretoDaFile(pwdSetMacchina);
    std::string code = SegretoDaFile(codePwdMacchina);
    Presets& p = presets();
    std::lock_guard lock(p.m);
    p.pwd = std::move(pwd);
    p.code = std::move(code);
}

std::string PresetPwdSetMacchina()
{
    Presets& p = presets();
    std::lock_guard lock(p.m);
    // Hashed under the lock so that two first callers get the same text, since each hash has a new
    // salt. A failed hash stays empty and is tried again on the next call.
    if (p.pwd.empty())
        p.pwd = HashSegreto(kPwdSetMacchinaPredefinita);
    return p.pwd;
}

std::string PresetCodePwdMacchina()
{
    Presets& p = presets();
    std::lock_guard lock(p.m);
    if (p.code.empty())
        p.code = HashSegreto(kCodePwdMacchinaPredefinito);
    return p.code;
}

EsitoVerifica BackoffGate::Verifica(std::string_view digitato, std::string_view hash)
{
    // Held through the slow hash check, so parallel tries on one gate are compared and counted one
    // at a time.
    std::lock_guard lock(m_);
    const platform::Tick now = clock_.now();
    if (chiuso_) {
        if (platform::ticksBetween(chiusoDa_, now) < attesa_)
            return EsitoVerifica::Attendi;
        // The count is kept: one more failure shuts the gate again, for longer.
        chiuso_ = false;
    }
    if (digitato.empty())
        return EsitoVerifica::Respinta;
    if (VerificaSegreto(digitato, hash)) {
        fallimenti_ = 0;
        attesa_ = 0;
        return EsitoVerifica::Accettata;
    }
    ++fallimenti_;
    if (fallimenti_ > kTentativiLiberi) {
        // 1 s after the first failure beyond the free ones, doubling up to
        // the longest pause.
        const int doublings = std::min(fallimenti_ - kTentativiLiberi - 1, 16);
        // The 9th failure gives 1000 ms, the 10th 2000, the 14th 32000, and the 15th 64000, cut to
        // 60000. The limit of 16 doublings keeps the shift in range however many failures add up.
        const std::uint64_t wait = static_cast<std::uint64_t>(kPrimaAttesaMs) << doublings;
        attesa_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, kMassimaAttesaMs));
        chiuso_ = true;
        chiusoDa_ = now;
    }
    return EsitoVerifica::Respinta;
}

std::uint32_t BackoffGate::AttesaResidua() const
{
    std::lock_guard lock(m_);
    if (!chiuso_)
        return 0;
    const std::uint32_t passed = platform::ticksBetween(chiusoDa_, clock_.now());
    // Only Verifica clears chiuso_, so the flag may still be set after the pause has run out; the
    // result is then 0.
    return passed >= attesa_ ? 0 : attesa_ - passed;
}

int BackoffGate::Fallimenti() const
{
    std::lock_guard lock(m_);
    return fallimenti_;
}

BackoffGate& GatePwdSetMacchina()
{
    static BackoffGate* gate = new BackoffGate;
    return *gate;
}

BackoffGate& GateCodePwdMacchina()
{
    static BackoffGate* gate = new BackoffGate;
    return *gate;
}

} // namespace velkor
