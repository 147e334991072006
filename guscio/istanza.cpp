// The knock's wire format, the same on every system's channel.
#include "guscio/istanza.hpp"

#include "piattaforma/json.hpp"

namespace vrk::guscio {

std::string messaggio_richiamo(const Richiamo& richiamo) {
    const json messaggio = {{"argomenti", richiamo.argomenti}, {"cartella", richiamo.cartella}};
    return testo_json(messaggio) + "\n";
}

std::optional<Richiamo> leggi_richiamo(std::string_view riga) {
    const auto messaggio = analizza_json(riga);
    if (!messaggio || !messaggio->is_object()) return std::nullopt;
    Richiamo richiamo;
    if (const auto it = messaggio->find("argomenti"); it != messaggio->end() && it->is_array())
        for (const auto& a : *it)
            if (a.is_string()) richiamo.argomenti.push_back(a.get<std::string>());
    if (const auto it = messaggio->find("cartella"); it != messaggio->end() && it->is_string())
        richiamo.cartella = it->get<std::string>();
    return richiamo;
}

} // namespace vrk::guscio
