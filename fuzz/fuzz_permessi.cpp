// One permission request of the chat's Claude Code through the decision rules: the first line is
// the tool's name, the second byte of the input the brake state, the rest the tool's input.
#include "aiuto.hpp"

#include "app/chat/regole/regole.hpp"
#include "piattaforma/json.hpp"

using namespace vrk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n < 2) return 0;
    constexpr std::string_view freni[] = {"", chat::regole::stop_tutto, chat::regole::stop_azioni};
    const auto stop = freni[dati[0] % 3];
    const auto testo = fuzz::come_testo(dati + 1, n - 1);
    const auto fine_nome = testo.find('\n');
    if (fine_nome == std::string_view::npos) return 0;
    auto ingresso = analizza_json(testo.substr(fine_nome + 1));
    if (!ingresso) return 0;
    (void)chat::regole::decidi_permesso(testo.substr(0, fine_nome), *ingresso, fuzz::cartella_di_prova("lavoro"),
                                        fuzz::cartella_di_prova("casa"), stop);
    return 0;
}
