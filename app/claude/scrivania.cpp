#include "app/claude/claude.hpp"

#include "app/scrivania/scrivania.hpp"

namespace vrk::claude {

Esito<json> collegamento_scrivania(std::string cartella, bool attivo) {
    PROVA_ASSEGNA(riga, scrivania::collegamento_scrivania(cartella, attivo));
    return json(scrivania::in_json(riga));
}

}  // namespace vrk::claude
