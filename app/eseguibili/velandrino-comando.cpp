// The headless command runner: see app/comandi/senza_finestra.hpp.
#include "app/comandi/comandi.hpp"

int main(int argc, char** argv) { vrk::comandi::esegui_senza_finestra(argc, argv); }
