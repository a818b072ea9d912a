// What the command codes ask of the parts of the terminal that own them
// (pages, job files and the server, the other guidance modes, the implement
// devices). Each owner implements its interface and hands it to the command
// table at start-up; until then the table uses these defaults, which do
// nothing, so a code whose owner is missing is harmless.
//
// Every default reports its name to Chiamato() before doing nothing: a log
// or a test can follow which owner a code reached without overriding each
// member.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velkor {

class TracciaServizi {
public:
    virtual ~TracciaServizi() = default;
    // Called by every default member with its own name.
    virtual void Chiamato(std::string_view) {}
};

// Pages drawn by the drawing thread and their owners.
class ServiziPagine : public TracciaServizi {
public:
    virtual void MostraNewJobVF(bool conDxf) { Chiamato(conDxf ? "MostraNewJobVF(true)" : "MostraNewJobVF(false)"); }
    virtual void ChiudiNewJobVF() { Chiamato("ChiudiNewJobVF"); }
    virtual void MostraJobManFV() { Chiamato("MostraJobManFV"); }
    virtual void ChiudiJobManFV() { Chiamato("ChiudiJobManFV"); }
    virtual void MostraDxfManFV() { Chiamato("MostraDxfManFV"); }
    virtual void ChiudiDxfManFV() { Chiamato("ChiudiDxfManFV"); }
    // The file selected on the DXF-manager page; empty when none.
    virtual std::string DxfManSelezionato() { Chiamato("DxfManSelezionato"); return {}; }
    virtual void MostraSettaggiGenVF() { Chiamato("MostraSettaggiGenVF"); }
    virtual void ChiudiSettaggiGenVF() { Chiamato("ChiudiSettaggiGenVF"); }
    virtual void GS_ChangeLan() { Chiamato("GS_ChangeLan"); }
    // The settings page built again at the same first visible row.
    virtual void RicostruisciSettaggi() { Chiamato("RicostruisciSettaggi"); }
    virtual void MostraGPSInfoVF() { Chiamato("MostraGPSInfoVF"); }
    virtual void ChiudiGPSInfoVF() { Chiamato("ChiudiGPSInfoVF"); }
};

// Jobs on disk, the server, the demo replay.
class ServiziLavori : public TracciaServizi {
public:
    // Creates the job of the new-job page; false when the name is taken or
    // the job cannot be made.
    virtual bool VKCreaNuovoLavoro(bool controllaNome) { (void)controllaNome; Chiamato("VKCreaNuovoLavoro"); return false; }
    virtual void VKControlloConnessioneAssente() { Chiamato("VKControlloConnessioneAssente"); }
    virtual void JMDelete_Ask() { Chiamato("JMDelete_Ask"); }
    virtual void JMBackup_Vkw() { Chiamato("JMBackup_Vkw"); }
    virtual void JMReopen_Ask() { Chiamato("JMReopen_Ask"); }
    virtual void JMDelete_Yes() { Chiamato("JMDelete_Yes"); }
    virtual void JMDelete_No() { Chiamato("JMDelete_No"); }
    virtual void JMReopen_Yes() { Chiamato("JMReopen_Yes"); }
    virtual void JMReopen_No() { Chiamato("JMReopen_No"); }
    virtual void JMServer_Dxf() { Chiamato("JMServer_Dxf"); }
    virtual void JMServer_Vkw() { Chiamato("JMServer_Vkw"); }
    virtual void JMDelete_Older() { Chiamato("JMDelete_Older"); }
    // The DXF folder window; runs on the window thread. nullopt: cancelled.
    virtual std::optional<std::filesystem::path> FinestraCartellaDxf() { Chiamato("FinestraCartellaDxf"); return std::nullopt; }
    // The DXF-manager list built anew after the folder window.
    virtual void AggiornaListaDxf(const std::optional<std::filesystem::path>& cartella) { (void)cartella; Chiamato("AggiornaListaDxf"); }
    // Demo replay speed, 1 to 4.
    virtual int VelocitaDemo() const { return 1; }
    virtual void ImpostaVelocitaDemo(int v) { (void)v; Chiamato("ImpostaVelocitaDemo"); }
};

// The guidance modes other than straight AB, and the trial-plot grid.
class ServiziAltriModi : public TracciaServizi {
public:
    virtual void VKModCurvABIniziaAB() { Chiamato("VKModCurvABIniziaAB"); }
    virtual void VKModCurvABCompletaAB() { Chiamato("VKModCurvABCompletaAB"); }
    virtual void VKModCurvABTerminaFila() { Chiamato("VKModCurvABTerminaFila"); }
    virtual void VKModCurvABTerminaLavoro() { Chiamato("VKModCurvABTerminaLavoro"); }
    virtual void VKModDrittoContInitFase0() { Chiamato("VKModDrittoContInitFase0"); }
    virtual void VKModDrittoContChiudiCont() { Chiamato("VKModDrittoContChiudiCont"); }
    virtual void VKModDrittoContAddNewCont() { Chiamato("VKModDrittoContAddNewCont"); }
    virtual void VKModDrittoCont_AskPoint(int quale) { Chiamato(quale == 1 ? "VKModDrittoCont_AskPoint(1)" : "VKModDrittoCont_AskPoint(2)"); }
    virtual void VKModDrittoContCalcolaPt() { Chiamato("VKModDrittoContCalcolaPt"); }
    virtual void VKModDrittoFineSelezione() { Chiamato("VKModDrittoFineSelezione"); }
    virtual void VKModDrittoContPuntoABDaPosizione(bool puntoA) { Chiamato(puntoA ? "VKModDrittoContPuntoABDaPosizione(true)" : "VKModDrittoContPuntoABDaPosizione(false)"); }
    virtual void VKModDrittoContTerminaFila() { Chiamato("VKModDrittoContTerminaFila"); }
    virtual void VKModDrittoContTerminaLavoro() { Chiamato("VKModDrittoContTerminaLavoro"); }
    // Offset bar of the contour mode: opening (measure and preview) and the
    // recalculation with or without preview.
    virtual void VKModDrittoContApriOffset() { Chiamato("VKModDrittoContApriOffset"); }
    virtual void VKModDrittoContCreaFile(bool anteprima) { Chiamato(anteprima ? "VKModDrittoContCreaFile(preview)" : "VKModDrittoContCreaFile(apply)"); }
    virtual void VKModFreeContInitFase0() { Chiamato("VKModFreeContInitFase0"); }
    virtual void VKModFreeContChiudiCont() { Chiamato("VKModFreeContChiudiCont"); }
    virtual void VKModFreeContAddNewCont() { Chiamato("VKModFreeContAddNewCont"); }
    virtual void VKModFreeContTerminaFila() { Chiamato("VKModFreeContTerminaFila"); }
    virtual void VKModFreeContTerminaLavoro() { Chiamato("VKModFreeContTerminaLavoro"); }
    // The free-passes guidance switched off or on (and the light bar).
    virtual void VKModFreeContCommutaGuida() { Chiamato("VKModFreeContCommutaGuida"); }
    virtual void VKModPiantaPaliIniziaAB() { Chiamato("VKModPiantaPaliIniziaAB"); }
    virtual void VKModPiantaPaliCompletaAB() { Chiamato("VKModPiantaPaliCompletaAB"); }
    // Head-line point 1..4 (codes 64 to 67).
    virtual void VKModPiantaPaliPuntoTestata(int punto) { (void)punto; Chiamato("VKModPiantaPaliPuntoTestata"); }
    virtual void VKModPiantaPaliRicalcolaFile(bool anteprima) { Chiamato(anteprima ? "VKModPiantaPaliRicalcolaFile(preview)" : "VKModPiantaPaliRicalcolaFile(apply)"); }
    virtual void VKModPiantaPaliInvertiBloccoOffset() { Chiamato("VKModPiantaPaliInvertiBloccoOffset"); }
    // The pile rows work with passes (VKPiantaPaliPassate = +1).
    virtual bool VKPiantaPaliPassateAttive() const { return false; }
    virtual void VKModPiantaPaliTerminaFila() { Chiamato("VKModPiantaPaliTerminaFila"); }
    virtual void VKModPiantaPaliTerminaLavoro() { Chiamato("VKModPiantaPaliTerminaLavoro"); }
    virtual void VKModAutocadIniziaAB() { Chiamato("VKModAutocadIniziaAB"); }
    virtual void VKModAutocadCompletaAB() { Chiamato("VKModAutocadCompletaAB"); }
    virtual void VKModAutocadTerminaFila() { Chiamato("VKModAutocadTerminaFila"); }
    virtual void VKModAutocadTerminaLavoro() { Chiamato("VKModAutocadTerminaLavoro"); }
    // The trial-plot grid shifted (preview) or applied.
    virtual void PandrelRicalcolaFile(bool anteprima) { Chiamato(anteprima ? "PandrelRicalcolaFile(preview)" : "PandrelRicalcolaFile(apply)"); }
};

// Implement devices and the autosteer.
class ServiziDispositiviComandi : public TracciaServizi {
public:
    virtual void WebcamAttiva() { Chiamato("WebcamAttiva"); }
    virtual void EscavatoreInvertiPianta() { Chiamato("EscavatoreInvertiPianta"); }
    virtual void EscavatoreCalibraBasePiombo(double quota) { (void)quota; Chiamato("EscavatoreCalibraBasePiombo"); }
    virtual void EscavatoreSpostaBasePiombo(double delta) { Chiamato(delta < 0 ? "EscavatoreSpostaBasePiombo(-)" : "EscavatoreSpostaBasePiombo(+)"); }
    // Pile driver automatic switches: 1 position, 2 inclination, 3 piston,
    // 4 height.
    virtual void PiantaPaliInvertiAutomatico(int quale) { (void)quale; Chiamato("PiantaPaliInvertiAutomatico"); }
    virtual void Industria40AzzeraFlussometro() { Chiamato("Industria40AzzeraFlussometro"); }
    // The autosteer's engage toggle; the new Automatico value.
    virtual int AutosterzoCommuta() { Chiamato("AutosterzoCommuta"); return 0; }
    virtual void CaterpillarCommuta() { Chiamato("CaterpillarCommuta"); }
    virtual void CaterpillarTest(bool destro) { Chiamato(destro ? "CaterpillarTest(right)" : "CaterpillarTest(left)"); }
    virtual void SeminatriceCommuta() { Chiamato("SeminatriceCommuta"); }
    virtual void Industria40AutoCommuta() { Chiamato("Industria40AutoCommuta"); }
    virtual void Industria40AutoTest(bool destro) { Chiamato(destro ? "Industria40AutoTest(right)" : "Industria40AutoTest(left)"); }
    // The fruit picker's points-per-kilo editor.
    virtual void FinestraPuntiSuKili() { Chiamato("FinestraPuntiSuKili"); }
};

} // namespace velkor
