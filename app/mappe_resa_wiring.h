// The combine's grain panels on the map page: the yield map's tank bar and
// the grain temperature and humidity, in their named overlay slots, read
// from the published device set every frame.
#pragma once

namespace velkor {

struct ServiziProgramma;
struct TApp;

void ImpostaPannelliMappeDiResa(TApp& a, ServiziProgramma& s);
void LiberaPannelliMappeDiResa(ServiziProgramma& s);

} // namespace velkor
