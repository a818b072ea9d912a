// VelkorInst: the installer of the Velkor editions, started from the setup
// folder (the folder of this program).
#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/avvio.h"
#include "installer/qt/finestre_inst.h"

int main(int argc, char** argv)
{
    // Everything is installed for the user who runs it: run as root it would
    // leave files, shortcuts and settings the operator cannot change.
    if (::geteuid() == 0) {
        std::fprintf(stderr, "VelkorInst: run the installer as the operator, not as root.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString());
    const std::vector<std::string> argomenti(argv + std::min(argc, 1), argv + argc);
    auto fin = velkor::inst::CreaInstallatore(
        velkor::inst::OpzioniDaAmbiente(velkor::PercorsoEseguibile(argc > 0 ? argv[0] : ""), argomenti));
    if (!fin)
        return 0;  // no texts or no install list: nothing to install from here
    fin->show();
    return app.exec();
}
