// Ondaset, the radio-modem setting utility.
#include "radioutil/qt/programma_ondaset.h"

int main(int argc, char** argv) { return velkor::EseguiOndaset(argc, argv); }
