// What Claude Code writes on the hook program's input, through its whole answer.
#include "aiuto.hpp"

#include "app/chat/regole/regole.hpp"

using namespace vrk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const auto risposta = chat::regole::rispondi_gancio(fuzz::come_testo(dati, n), fuzz::cartella_di_prova("lavoro"),
                                                        fuzz::cartella_di_prova("casa"));
    if (risposta.codice != 0 && risposta.codice != 2) __builtin_trap();
    return 0;
}
