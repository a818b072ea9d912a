/*
 * Loads, saves and guards the controller settings. One templated key list runs with a reader or a
 * writer, and the two secrets are the exception: on reading they pass through SegretoDaFile before
 * they replace what the record holds. The setters hash new secrets, and the checks hand the
 * effective hash, own or preset, to a gate that gives the verdict.
 */
#include "core/dev_gestione_sezioni.h"

#include "core/dev_record.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

// Builds a numbered key, such as "SezDosageN" and 7 giving "SezDosageN7".
std::string numbered(std::string_view base, int n)
{
    std::string k(base);
    k += platform::formatInt(n);
    return k;
}

// One list of keys for both directions, so they are written in the order
// they are read.
template <class Io, class Self>
void campi(const Io& io, Self& r)
{
    io.Testo("Porta", r.Porta);
    io.Testo("Indir", r.Indir);
    io.Testo("TipoUgello", r.TipoUgello);
    // The writer gets a const record, so the assignments below would not compile for it; if
    // constexpr drops that branch.
    if constexpr (Io::kReading) {
        // A hash is taken as it is; the old scrambled form is hashed now, so
        // the next save replaces it; anything else keeps what we have.
        std::string pwd = r.PwdSetMacchina;
        std::string code = r.CodePwdMacchina;
        io.Testo("PwdSetMacchina", pwd);
        io.Testo("CodePwdMacchina", code);
        // The copy began as the current value, so a difference means the file supplied another
        // text. An unchanged value is not converted again.
        if (pwd != r.PwdSetMacchina)
            if (std::string h = SegretoDaFile(pwd); !h.empty())
                r.PwdSetMacchina = std::move(h);
        if (code != r.CodePwdMacchina)
            if (std::string h = SegretoDaFile(code); !h.empty())
                r.CodePwdMacchina = std::move(h);
    } else {
        // The record's own field is passed on, so a record on the preset does not hand the preset
        // hash to the writer.
        io.Testo("PwdSetMacchina", r.PwdSetMacchina);
        io.Testo("CodePwdMacchina", r.CodePwdMacchina);
    }
    // Key numbers run from 1 to 100 while the elements run from 0 to 99.
    for (int i = 1; i <= TGestioneSezioniDev::kNumMalattie; ++i) {
        auto& m = r.Malattie[i - 1];
        io.Testo(numbered("Malattia_Nome_", i), m.Nome);
        io.Intero(numbered("Malattia_Colore_", i), m.Colore);
    }
    io.Intero("BaudRate", r.BaudRate);
    io.Intero("MillisecGenAttesa", r.MillisecGenAttesa);
    io.Intero("MillisecSezAttesa", r.MillisecSezAttesa);
    io.Intero("ImpAttesa", r.ImpAttesa);
    io.Intero("ImpLitro", r.ImpLitro);
    io.Intero("ImpCalLitri", r.ImpCalLitri);
    // From here some keys differ from their field names, so search for both when tracing a
    // setting.
    io.Intero("NozzleNumber", r.NumeroUgelli);
    io.Reale("NozzleSpacing", r.DistanzaUgelli);
    io.Reale("IdealSpraying", r.VolumeIdeale);
    io.Reale("LivelloAcqua", r.LivelloAcqua);
    io.Booleano("GeneraleAuto", r.GeneraleAuto);
    io.Booleano("SezioniAuto", r.SezioniAuto);
    io.Booleano("ProporzionaleAuto", r.ProporzionaleAuto);
    io.Intero("TipoNodo", r.TipoNodo);
    for (int i = 1; i <= TGestioneSezioniDev::kNumUgelliDescr; ++i)
        io.Testo(numbered("DescrUgello", i), r.DescrUgello[i - 1]);
    io.Intero("TestUgello", r.TestUgello);
    for (int i = 1; i <= TGestioneSezioniDev::kNumUgelliDescr; ++i)
        io.Booleano(numbered("TestStato", i), r.TestStato[i - 1]);
    io.Intero("SezDosageG", r.SezDosageG);
    for (int i = 1; i <= TGestioneSezioniDev::kNumSezioni; ++i)
        io.Intero(numbered("SezDosageN", i), r.SezDosageN[i - 1]);
    io.Intero("SezDosageP", r.SezDosageP);
    io.Intero("SezSprayerG", r.SezSprayerG);
    for (int i = 1; i <= TGestioneSezioniDev::kNumSezioni; ++i)
        io.Intero(numbered("SezSprayerN", i), r.SezSprayerN[i - 1]);
    io.Intero("SezSprayerP1", r.SezSprayerP1);
    io.Intero("SezSprayerP2", r.SezSprayerP2);
}

} // namespace

TGestioneSezioniDev::TGestioneSezioniDev()
{
    // Dosing numbers become 3 to 102, after the defaults 1 and 2 of SezDosageG and SezDosageP.
    // Sprayer numbers become 1 to 100, between SezSprayerG at 0 and SezSprayerP1 and P2 at 101 and
    // 102.
    for (int i = 1; i <= kNumSezioni; ++i) {
        SezDosageN[i - 1] = i + 2;
        SezSprayerN[i - 1] = i;
    }
}

void TGestioneSezioniDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TGestioneSezioniDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

bool TGestioneSezioniDev::ImpostaPwdSetMacchina(std::string_view nuova)
{
    if (nuova.empty()) {
        PwdSetMacchina.clear();
        return true;
    }
    std::string h = HashSegreto(nuova);
    // An empty hash signals failure. It must not be stored, because an empty field selects the
    // preset.
    if (h.empty())
        return false;
    PwdSetMacchina = std::move(h);
    return true;
}

bool TGestioneSezioniDev::ImpostaCodePwdMacchina(std::string_view nuovo)
{
    if (nuovo.empty()) {
        CodePwdMacchina.clear();
        return true;
    }
    std::string h = HashSegreto(nuovo);
    if (h.empty())
        return false;
    CodePwdMacchina = std::move(h);
    return true;
}

// The preset is looked up at each call and not copied into the record, so the field stays empty.
std::string TGestioneSezioniDev::HashPwdSetMacchina() const
{
    return PwdSetMacchina.empty() ? PresetPwdSetMacchina() : PwdSetMacchina;
}

std::string TGestioneSezioniDev::HashCodePwdMacchina() const
{
    return CodePwdMacchina.empty() ? PresetCodePwdMacchina() : CodePwdMacchina;
}

EsitoVerifica TGestioneSezioniDev::VerificaPwdSetMacchina(std::string_view digitato) const
{
    return VerificaPwdSetMacchina(digitato, GatePwdSetMacchina());
}

EsitoVerifica TGestioneSezioniDev::VerificaCodePwdMacchina(std::string_view digitato) const
{
    return VerificaCodePwdMacchina(digitato, GateCodePwdMacchina());
}

// The hash is worked out for each check, so a changed or cleared password counts from the next
// attempt.
EsitoVerifica TGestioneSezioniDev::VerificaPwdSetMacchina(std::string_view digitato, BackoffGate& gate) const
{
    return gate.Verifica(digitato, HashPwdSetMacchina());
}

EsitoVerifica TGestioneSezioniDev::VerificaCodePwdMacchina(std::string_view digitato, BackoffGate& gate) const
{
    return gate.Verifica(digitato, HashCodePwdMacchina());
}

} // namespace velkor
