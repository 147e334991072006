// The chat's first word on the links that lead out of the work folder: a customer who linked the
// home or a folder of keys into it should know that the chat will not read through them.
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/percorsi.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

namespace vrk::chat::regole {

namespace {

// Names shown at most; the rest are counted.
constexpr std::size_t massimo_nomi = 5;
constexpr std::size_t massimo_nome = 80;

std::string_view dove_porta(Uscita dove) {
    switch (dove) {
    case Uscita::Home: return tr("alla tua cartella personale", "to your home folder");
    case Uscita::Riservata: return tr("a una cartella riservata", "to a reserved folder");
    case Uscita::Fuori: break;
    }
    return tr("fuori dalla cartella", "outside the folder");
}

}  // namespace

std::optional<std::string> avviso_collegamenti_uscenti(std::string_view cartella, std::string_view home) {
    const auto luoghi = luoghi_locali(cartella, home);
    const auto trovati = collegamenti_uscenti(cartella, luoghi);
    if (trovati.collegamenti.empty()) return std::nullopt;
    std::string elenco;
    std::size_t mostrati = 0;
    for (const auto& collegamento : trovati.collegamenti) {
        if (mostrati == massimo_nomi) break;
        if (!elenco.empty()) elenco += ", ";
        elenco += tr("«", "“");
        elenco += testo_senza_controlli(collegamento.percorso, massimo_nome);
        elenco += tr("» (", "” (");
        elenco += dove_porta(collegamento.dove);
        elenco += ")";
        ++mostrati;
    }
    const std::size_t altri = trovati.collegamenti.size() - mostrati;
    if (altri > 0 || !trovati.completo)
        elenco += std::string(tr(" e altri", " and more"));
    return std::string(tr("Nella cartella del tuo sistema ci sono collegamenti che portano fuori: ",
                          "Your system’s folder holds links that lead out of it: ")) +
           elenco +
           std::string(tr(". Attraverso di loro la chat non legge chiavi né cartelle riservate, e non fa ricerche che li seguano.",
                          ". Through them the chat reads no keys or reserved folders, and runs no search that follows them."));
}

}  // namespace vrk::chat::regole
