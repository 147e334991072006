// One line of Claude Code's stream, as the chat's reader hands it to the state machine.
#include "aiuto.hpp"

#include "app/chat/figlio.hpp"
#include "app/chat/stato.hpp"

using namespace vrk;
using namespace vrk::chat::interno;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    static const ConfigurazioneChat configurazione{.home = fuzz::cartella_di_prova("casa")};
    StatoChat stato;
    stato.generazione = 1;
    stato.turno_in_corso = true;
    stato.messaggio_corrente = "msg_1";
    // Several lines in one input reach the states that only a sequence of lines reaches.
    auto resto = fuzz::come_testo(dati, n);
    while (!resto.empty()) {
        const auto fine = resto.find('\n');
        const auto riga = resto.substr(0, fine);
        (void)gestisci_riga_claude(riga, configurazione, stato);
        // A line too deep to parse is read on its surface only; any line may be one.
        (void)leggi_superficie(riga);
        if (fine == std::string_view::npos) break;
        resto.remove_prefix(fine + 1);
    }
    return 0;
}
