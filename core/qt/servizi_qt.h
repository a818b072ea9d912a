// The window services the core asks for (core/funzioni_varie.h): the system
// message box of Scelta2 and the hourglass cursor. Both may be asked for
// from any thread; Qt widgets live on the window thread, so a call from
// another thread is carried over to it (the message box waits there for the
// operator's answer, the cursor does not wait).
#pragma once

namespace velkor {

// Registers both services; call on the window thread once the application
// object exists.
void InstallaServiziQt();
// Removes them (before the application object goes).
void RimuoviServiziQt();

} // namespace velkor
