#include "app/chat/regole/file.hpp"

#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/privato.hpp"

namespace vrk::chat::regole {

void aggiungi_a_file(const std::string& percorso, std::string_view intestazione, std::string_view riga) {
    const bool esisteva = disco::esiste_voce(percorso);
    // A link put in the file's place must not carry the lines into another file: the open
    // refuses one, and a new file is the user's alone from the start.
    auto fd = disco::apri_aggiunta(percorso, 0600);
    if (!fd) return;
    // The register names what Claude did in the customer's folders: theirs alone to read, also when
    // an older version left it open to others.
    if (esisteva && privato::altri_hanno_accesso(percorso)) (void)privato::rendi_privato_file(percorso);
    if (!esisteva && !scrivi_tutto(fd->get(), intestazione)) return;
    // One write per line, so lines of two writers never mix.
    (void)scrivi_tutto(fd->get(), riga);
}

} // namespace vrk::chat::regole
