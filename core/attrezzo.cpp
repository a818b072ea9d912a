/*
 * Holds the tool records and the shared list of them. Readers load the published list from stato_
 * without a lock and can keep what they got, because a published list or record is not changed
 * afterwards. Writers take writers_, copy the current list, alter the copy and publish it in one
 * store, so a reader sees the old list or the new one, never a half-made one. The record's own
 * methods copy its settings and devices separately and pass the devices through an INI section.
 */
#include "core/attrezzo.h"

#include <algorithm>

namespace velkor {

// Copies the machine, section and GPS settings field by field and leaves the devices as they are;
// those go through CopiaDispositiviDa. LargLstDenti is not taken over but left empty. A new field
// has to be added here by hand, or the copy silently keeps its old value.
void TDatiAttrezzo::CopiaDa(const TDatiAttrezzo& DAtt)
{
    // Copying a record onto itself would change no field, but it must still end with LargLstDenti
    // empty, as any other copy does.
    if (&DAtt == this) {
        LargLstDenti.clear();
        return;
    }
    Macchina = DAtt.Macchina;
    Attrezzatura = DAtt.Attrezzatura;
    DevMacchina = DAtt.DevMacchina;
    DevAttrezzatura = DAtt.DevAttrezzatura;
    LargMax = DAtt.LargMax;
    LargSezStr = DAtt.LargSezStr;
    SezioniMax = DAtt.SezioniMax;
    SezioniMin = DAtt.SezioniMin;
    RaggioSM = DAtt.RaggioSM;
    SectSpeedSetting = DAtt.SectSpeedSetting;
    GPSPort_1 = DAtt.GPSPort_1;
    GPSPort_2 = DAtt.GPSPort_2;
    GPSPort_3 = DAtt.GPSPort_3;
    GPSBaudRate_1 = DAtt.GPSBaudRate_1;
    GPSBaudRate_2 = DAtt.GPSBaudRate_2;
    GPSBaudRate_3 = DAtt.GPSBaudRate_3;
    GPSBluetooth_1 = DAtt.GPSBluetooth_1;
    GPSBluetooth_2 = DAtt.GPSBluetooth_2;
    GPSBluetooth_3 = DAtt.GPSBluetooth_3;
    GPSForceTool = DAtt.GPSForceTool;
    GPSFrequency = DAtt.GPSFrequency;
    GPSModelView = DAtt.GPSModelView;
    GPSDistAsseSterzo = DAtt.GPSDistAsseSterzo;
    GPSDistPtLavoro = DAtt.GPSDistPtLavoro;
    GPSAlignAdjAzim = DAtt.GPSAlignAdjAzim;
    GPSAlignAdjSlope = DAtt.GPSAlignAdjSlope;
    GPSApplyCorr = DAtt.GPSApplyCorr;
    GPSAltezzaAnt = DAtt.GPSAltezzaAnt;
    GPSDistLaterale = DAtt.GPSDistLaterale;
    GPSDistAvanti = DAtt.GPSDistAvanti;
    GPS2AltezzaAnt = DAtt.GPS2AltezzaAnt;
    GPS2DistLaterale = DAtt.GPS2DistLaterale;
    GPS2DistAvanti = DAtt.GPS2DistAvanti;
    GPS2DislOffset = DAtt.GPS2DislOffset;
    GPS3AlignAdjAzim = DAtt.GPS3AlignAdjAzim;
    GPS3AlignAdjSlope = DAtt.GPS3AlignAdjSlope;
    GPS3ApplyCorr = DAtt.GPS3ApplyCorr;
    SezPrimaPass = DAtt.SezPrimaPass;
    TrattStr = DAtt.TrattStr;
    SezAttiveStr = DAtt.SezAttiveStr;
    LargTotAttiva = DAtt.LargTotAttiva;
    LargLstDenti.clear();
}

// The other half of CopiaDa: a full copy of a tool's settings and devices needs both calls.
void TDatiAttrezzo::CopiaDispositiviDa(const TDatiAttrezzo& DAtt)
{
    EscavatoreSet = DAtt.EscavatoreSet;
    InclinometroDev = DAtt.InclinometroDev;
    GestioneSezioniDev = DAtt.GestioneSezioniDev;
    GuidaAutomaticaDev = DAtt.GuidaAutomaticaDev;
    DspCaterpillarDev = DAtt.DspCaterpillarDev;
    DspControlloPiomboDev = DAtt.DspControlloPiomboDev;
    DspControlloSemiDev = DAtt.DspControlloSemiDev;
    DspDistanziometroDev = DAtt.DspDistanziometroDev;
    DspMappeDiResaMietitrebbiaDev = DAtt.DspMappeDiResaMietitrebbiaDev;
    DspMappeDiResaSensoreUmiditaDev = DAtt.DspMappeDiResaSensoreUmiditaDev;
    DspPandrelDev = DAtt.DspPandrelDev;
    DspScannerMietitrebbiaDev = DAtt.DspScannerMietitrebbiaDev;
    DspVendemmiatriceDev = DAtt.DspVendemmiatriceDev;
    PiantaPaliDev = DAtt.PiantaPaliDev;
    PiantaPaliDeviceDev = DAtt.PiantaPaliDeviceDev;
    Industria40Dev = DAtt.Industria40Dev;
    Industria40AutoDev = DAtt.Industria40AutoDev;
    IndFresaDev = DAtt.IndFresaDev;
    IndPiantatriceDev = DAtt.IndPiantatriceDev;
    IndRaccogliFruttaDev = DAtt.IndRaccogliFruttaDev;
    IndRotopressaDev = DAtt.IndRotopressaDev;
    IndVendemmiatriceDev = DAtt.IndVendemmiatriceDev;
}

// The devices all read from the same section. The list must match EsportaDispositivi and
// CopiaDispositiviDa: a device missing from one of the three loses its settings on that path only.
void TDatiAttrezzo::ImportaDispositivi(const IniFile& FInf, std::string_view Sez)
{
    EscavatoreSet.Importa(FInf, Sez);
    InclinometroDev.Importa(FInf, Sez);
    GestioneSezioniDev.Importa(FInf, Sez);
    GuidaAutomaticaDev.Importa(FInf, Sez);
    DspCaterpillarDev.Importa(FInf, Sez);
    DspControlloPiomboDev.Importa(FInf, Sez);
    DspControlloSemiDev.Importa(FInf, Sez);
    DspDistanziometroDev.Importa(FInf, Sez);
    DspMappeDiResaMietitrebbiaDev.Importa(FInf, Sez);
    DspMappeDiResaSensoreUmiditaDev.Importa(FInf, Sez);
    DspPandrelDev.Importa(FInf, Sez);
    DspScannerMietitrebbiaDev.Importa(FInf, Sez);
    DspVendemmiatriceDev.Importa(FInf, Sez);
    PiantaPaliDev.Importa(FInf, Sez);
    PiantaPaliDeviceDev.Importa(FInf, Sez);
    // Both entries share the section, so each call passes its index; the export must use the same
    // numbers for the same entries.
    Industria40Dev[0].Importa(FInf, Sez, 0);
    Industria40Dev[1].Importa(FInf, Sez, 1);
    Industria40AutoDev.Importa(FInf, Sez);
    IndFresaDev.Importa(FInf, Sez);
    IndPiantatriceDev.Importa(FInf, Sez);
    IndRaccogliFruttaDev.Importa(FInf, Sez);
    IndRotopressaDev.Importa(FInf, Sez);
    IndVendemmiatriceDev.Importa(FInf, Sez);
}

void TDatiAttrezzo::EsportaDispositivi(IniFile& FInf, std::string_view Sez) const
{
    EscavatoreSet.Esporta(FInf, Sez);
    InclinometroDev.Esporta(FInf, Sez);
    GestioneSezioniDev.Esporta(FInf, Sez);
    GuidaAutomaticaDev.Esporta(FInf, Sez);
    DspCaterpillarDev.Esporta(FInf, Sez);
    DspControlloPiomboDev.Esporta(FInf, Sez);
    DspControlloSemiDev.Esporta(FInf, Sez);
    DspDistanziometroDev.Esporta(FInf, Sez);
    DspMappeDiResaMietitrebbiaDev.Esporta(FInf, Sez);
    DspMappeDiResaSensoreUmiditaDev.Esporta(FInf, Sez);
    DspPandrelDev.Esporta(FInf, Sez);
    DspScannerMietitrebbiaDev.Esporta(FInf, Sez);
    DspVendemmiatriceDev.Esporta(FInf, Sez);
    PiantaPaliDev.Esporta(FInf, Sez);
    PiantaPaliDeviceDev.Esporta(FInf, Sez);
    Industria40Dev[0].Esporta(FInf, Sez, 0);
    Industria40Dev[1].Esporta(FInf, Sez, 1);
    Industria40AutoDev.Esporta(FInf, Sez);
    IndFresaDev.Esporta(FInf, Sez);
    IndPiantatriceDev.Esporta(FInf, Sez);
    IndRaccogliFruttaDev.Esporta(FInf, Sez);
    IndRotopressaDev.Esporta(FInf, Sez);
    IndVendemmiatriceDev.Esporta(FInf, Sez);
}

// The pointer returned shares ownership, so the record stays valid for the caller even after a
// newer list without it is published.
std::shared_ptr<const TDatiAttrezzo> TAttrezzo::Lista::Elemento(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= ListaAttrezzi.size())
        return nullptr;
    return ListaAttrezzi[static_cast<std::size_t>(index)];
}

// Null when the list is empty or the current index lies outside it, so callers must test the
// result.
std::shared_ptr<const TDatiAttrezzo> TAttrezzo::Lista::Corrente() const
{
    return Elemento(ListaIndexAttrezzoCorrente);
}

// An empty list is published from the start, so the readers can use the loaded pointer without a
// null test.
TAttrezzo::TAttrezzo() : stato_(std::make_shared<const Lista>()) {}

// One load gives both the index and the records, so they belong to the same list. Separate calls,
// such as Count followed by Elemento, may see two different lists; Elemento then gives null for an
// index that is gone.
std::shared_ptr<const TDatiAttrezzo> TAttrezzo::Corrente() const
{
    return stato_.load()->Corrente();
}

std::shared_ptr<const TDatiAttrezzo> TAttrezzo::Elemento(int index) const
{
    return stato_.load()->Elemento(index);
}

int TAttrezzo::Count() const
{
    return static_cast<int>(stato_.load()->ListaAttrezzi.size());
}

// Gives the caller a private copy to edit without holding a lock, to be handed back through
// Pubblica. Whatever another writer publishes for that record in the meantime is replaced whole;
// Modifica avoids this by copying and changing under the lock.
std::unique_ptr<TDatiAttrezzo> TAttrezzo::CopiaModificabile(int index) const
{
    const std::shared_ptr<const TDatiAttrezzo> el = Elemento(index);
    if (!el)
        return nullptr;
    return std::make_unique<TDatiAttrezzo>(*el);
}

// Call with writers_ held, and with a list built from the one loaded under that same lock;
// otherwise another writer's change could be lost. The list must not be altered after this.
void TAttrezzo::pubblica(std::shared_ptr<Lista> nuova)
{
    stato_.store(std::move(nuova));
}

bool TAttrezzo::Pubblica(int index, std::unique_ptr<TDatiAttrezzo> modificata)
{
    if (!modificata)
        return false;
    std::lock_guard lock(writers_);
    // Loaded after taking the lock, so the copy starts from the latest published list.
    const std::shared_ptr<const Lista> old = stato_.load();
    if (index < 0 || static_cast<std::size_t>(index) >= old->ListaAttrezzi.size())
        return false;
    // Copies the pointers, not the records: the other tools stay shared between the old and new
    // lists.
    auto nuova = std::make_shared<Lista>(*old);
    nuova->ListaAttrezzi[static_cast<std::size_t>(index)] = std::move(modificata);
    pubblica(std::move(nuova));
    return true;
}

// The callback runs with writers_ held, so other writers wait for it. It works on a copy: if it
// throws, nothing is published and the lock is released. An empty function still publishes the
// copy and gives true.
bool TAttrezzo::Modifica(int index, const std::function<void(TDatiAttrezzo&)>& modifica)
{
    std::lock_guard lock(writers_);
    const std::shared_ptr<const Lista> old = stato_.load();
    if (index < 0 || static_cast<std::size_t>(index) >= old->ListaAttrezzi.size())
        return false;
    auto copia = std::make_shared<TDatiAttrezzo>(*old->ListaAttrezzi[static_cast<std::size_t>(index)]);
    if (modifica)
        modifica(*copia);
    auto nuova = std::make_shared<Lista>(*old);
    nuova->ListaAttrezzi[static_cast<std::size_t>(index)] = std::move(copia);
    pubblica(std::move(nuova));
    return true;
}

// Gives false, without calling the function, when the index read here is outside the list, as with
// an empty one.
bool TAttrezzo::ModificaCorrente(const std::function<void(TDatiAttrezzo&)>& modifica)
{
    int index = 0;
    {
        std::lock_guard lock(writers_);
        index = stato_.load()->ListaIndexAttrezzoCorrente;
    }
    // The writers' lock is taken again by Modifica; a current index changed
    // in between is the newer choice and is honoured.
    return Modifica(index, modifica);
}

// A null record adds a default one. The current index is left alone, so the new tool does not
// become the current one by being added.
int TAttrezzo::Aggiungi(std::unique_ptr<TDatiAttrezzo> nuova)
{
    if (!nuova)
        nuova = std::make_unique<TDatiAttrezzo>();
    std::lock_guard lock(writers_);
    auto lista = std::make_shared<Lista>(*stato_.load());
    lista->ListaAttrezzi.push_back(std::move(nuova));
    // Taken before the list is moved away: with two tools already there, the new one has index 2.
    const int index = static_cast<int>(lista->ListaAttrezzi.size()) - 1;
    pubblica(std::move(lista));
    return index;
}

void TAttrezzo::Sostituisci(std::vector<std::unique_ptr<TDatiAttrezzo>> tutte, int corrente)
{
    std::lock_guard lock(writers_);
    // Starts from a copy, not an empty list, so that NomeAttrezzo and CodiceAttrezzo are kept.
    auto lista = std::make_shared<Lista>(*stato_.load());
    lista->ListaAttrezzi.clear();
    lista->ListaAttrezzi.reserve(tutte.size());
    for (auto& t : tutte)
        if (t)
            lista->ListaAttrezzi.push_back(std::move(t));
    // Counts positions after the null entries are dropped, and is stored unchecked: outside the
    // list, Corrente gives null.
    lista->ListaIndexAttrezzoCorrente = corrente;
    pubblica(std::move(lista));
}

bool TAttrezzo::Elimina(int index)
{
    std::lock_guard lock(writers_);
    const std::shared_ptr<const Lista> old = stato_.load();
    const int n = static_cast<int>(old->ListaAttrezzi.size());
    // The last remaining tool cannot be deleted.
    if (index < 0 || index >= n || n <= 1)
        return false;
    auto lista = std::make_shared<Lista>(*old);
    lista->ListaAttrezzi.erase(lista->ListaAttrezzi.begin() + index);
    // n is the count before the deletion, so n - 2 is the new last index: with three tools and the
    // third current, index 2 becomes 1.
    lista->ListaIndexAttrezzoCorrente = std::min(lista->ListaIndexAttrezzoCorrente, n - 2);
    pubblica(std::move(lista));
    return true;
}

bool TAttrezzo::ImpostaCorrente(int index)
{
    std::lock_guard lock(writers_);
    const std::shared_ptr<const Lista> old = stato_.load();
    if (index < 0 || static_cast<std::size_t>(index) >= old->ListaAttrezzi.size())
        return false;
    auto lista = std::make_shared<Lista>(*old);
    lista->ListaIndexAttrezzoCorrente = index;
    pubblica(std::move(lista));
    return true;
}

// Both go out in one store, so no published list pairs the new name with the old code.
void TAttrezzo::ImpostaNomeCodice(std::string nome, std::string codice)
{
    std::lock_guard lock(writers_);
    auto lista = std::make_shared<Lista>(*stato_.load());
    lista->NomeAttrezzo = std::move(nome);
    lista->CodiceAttrezzo = std::move(codice);
    pubblica(std::move(lista));
}

} // namespace velkor
