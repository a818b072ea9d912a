// The demo replay in the program: the replay thread made at its place of
// the creation order, fed into the GNSS parser as the main receiver
// through a line buffer of its own, started after a demo job was resumed,
// and stopped (joined) by a new job, another reopen or the close.
#pragma once

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;

void RegistraLavoriDemo(RegistroSistema& r, ServiziProgramma& s);

// Job routines' side: a demo job read from its file configures the replay
// (Attivo), the replay stops before a job goes and starts after a resume.
struct ServiziLavoro;
void CollegaDemoAiLavori(ServiziLavoro& l, ServiziProgramma& s);

// The shell's side: whether the last used job is a demo job (its head
// read), so that the automatic start replays it again.
struct ShellHooks;
struct TApp;
void CollegaShellDemo(ShellHooks& h, TApp& app);

} // namespace velkor
