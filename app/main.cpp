// Entry point shared by every edition; the build gives each its title
// ("Orvalenzia A" ... "Orvalenzia H").
#include "app/programma.h"

#ifndef VELKOR_EDITION_TITLE
#define VELKOR_EDITION_TITLE "Orvalenzia A"
#endif

int main(int argc, char** argv)
{
    return velkor::ProgrammaVelkor(argc, argv, VELKOR_EDITION_TITLE);
}
