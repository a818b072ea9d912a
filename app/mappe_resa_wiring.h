// The combine's grain panels on the map page: the yield map's tank bar and
// the grain temperature and humidity, in their named overlay slots, read
// from the published device set every frame.
#pragma once

#include <memory>

namespace velkor {

class DispositivoGen;
struct ServiziProgramma;
struct TApp;

void ImpostaPannelliMappeDiResa(TApp& a, ServiziProgramma& s);
void LiberaPannelliMappeDiResa(ServiziProgramma& s);

// The tool window's device buttons: the yield map's settings (group
// "Dispositivi 1") and the humidity probe's port window ("Dispositivi 2"),
// each while its device runs, then whatever the button opened before.
void RegistraFinestreMappeDiResa(TApp& a, ServiziProgramma& s, const std::shared_ptr<DispositivoGen>& mappa,
                                 const std::shared_ptr<DispositivoGen>& sonda);
void LiberaFinestreMappeDiResa(ServiziProgramma& s);

} // namespace velkor
