// The password and the change code of the section controller's machine
// settings.
//
// Both are only ever checked, never shown, so they are kept as salted hashes
// (libsodium's crypto_pwhash_str, Argon2id): the tool file and the settings
// hold "$argon2id$..." texts, never the value. Older tool files hold them in
// the program's reversible scrambled form; such a value is read once, hashed,
// and the next save writes the hash in its place.
//
// The preset values (what a new tool configuration has until the operator
// sets a password of its own) are settings of whoever delivers the terminal.
// The settings file hands them in at start with ImpostaPresetAreaMacchina
// (VELKOR.INI [GENERAL] PwdSetMacchina and CodePwdMacchina); until it does,
// and while those keys are empty, the built-in defaults below apply.
//
// The settings window compares the text on every key stroke. A wrong text
// costs nothing for the first few tries (a password typed key by key fails
// on every key but the last); after that each failure shuts the check for a
// doubling time, so the password cannot be found by trying texts quickly.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace velkor {

// The built-in presets, used while the settings give none.
inline constexpr std::string_view kPwdSetMacchinaPredefinita = "1234";
inline constexpr std::string_view kCodePwdMacchinaPredefinito = "4321";

// Salted hash of a secret in libsodium's text form; empty when hashing fails
// (out of memory). An empty secret gives an empty text: "no value".
std::string HashSegreto(std::string_view segreto);

// True when `hash` is a hash made by HashSegreto and `segreto` matches it.
bool VerificaSegreto(std::string_view segreto, std::string_view hash);

// The text is a hash of HashSegreto's form.
bool IsHashSegreto(std::string_view testo);

// A stored value as read from a file: a hash comes back as it is; the old
// scrambled form is unscrambled and hashed (the migration); anything else,
// and an empty value, gives an empty text (the value is not usable).
std::string SegretoDaFile(std::string_view memorizzato);

// Presets from the settings, in their stored form (hash, or the old
// scrambled form to migrate). An empty or unusable value keeps the built-in
// default for that preset. Thread-safe.
void ImpostaPresetAreaMacchina(std::string_view pwdSetMacchina, std::string_view codePwdMacchina);

// Hashes of the presets in force (the built-in ones are hashed once, on first
// use). Thread-safe.
std::string PresetPwdSetMacchina();
std::string PresetCodePwdMacchina();

enum class EsitoVerifica {
    Accettata, // the text matches
    Respinta,  // it does not (or it is empty)
    Attendi,   // checking is shut for a while after too many failures
};

// Counts failed checks and shuts checking for a while after too many. Keep
// one per secret for the whole program, not per window: closing and opening
// the window must not reset the count.
class BackoffGate {
public:
    // Failures allowed before the first pause.
    static constexpr int kTentativiLiberi = 8;
    // First pause and the longest one, in ms.
    static constexpr std::uint32_t kPrimaAttesaMs = 1000;
    static constexpr std::uint32_t kMassimaAttesaMs = 60000;

    explicit BackoffGate(platform::Clock& clock = platform::systemClock()) : clock_(clock) {}

    // Checks `digitato` against `hash`, unless checking is shut (Attendi:
    // nothing is compared and nothing counted). An empty text is Respinta and
    // not counted. A match clears the count.
    EsitoVerifica Verifica(std::string_view digitato, std::string_view hash);

    // Milliseconds until checking opens again; 0 when it is open.
    std::uint32_t AttesaResidua() const;
    int Fallimenti() const;

private:
    platform::Clock& clock_;
    mutable std::mutex m_;
    int fallimenti_ = 0;
    bool chiuso_ = false;
    platform::Tick chiusoDa_ = 0;
    std::uint32_t attesa_ = 0;
};

// The program's two gates: the machine-area password and the change code.
BackoffGate& GatePwdSetMacchina();
BackoffGate& GateCodePwdMacchina();

} // namespace velkor
