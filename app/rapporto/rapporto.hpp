// The technical report for the maker's support: five short text documents about one work folder,
// shown as a preview and, with the customer's consent, packed into a zip with a mail draft to the
// support address. Every line is cleaned of the home folder's path, keys, codes, mail addresses
// and long numbers before it enters the report.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrk::rapporto {

// A setting of the build: where the reports go.
inline constexpr std::string_view indirizzo_assistenza = "assistenza@quarnetolvide.eu";

struct Voce {
    std::string titolo;  // in the interface language
    std::string file;    // its name inside the zip
    std::vector<std::string> righe;
};

// `auto` and `modello` of the settings file, as the report shows them.
json impostazioni_rapporto(guscio::Applicazione& app);
// The five entries, always in the same order. Only reads; never fails.
std::vector<Voce> componi_rapporto(std::string_view cartella, std::string_view home, const json& impostazioni);
// The last `n` lines of a UTF-8 text file, each cleaned; none for a file that cannot be read.
std::vector<std::string> coda_del_file(const std::string& percorso, std::size_t n, std::string_view home);
// "gmail: collegato, lettura ok" and the like.
std::string riga_collegamento(std::string_view nome, const json* valore);

// Percent-encoding of the UTF-8 bytes: letters, digits and "-._~" stay.
std::string codifica_percento(std::string_view testo);
std::string indirizzo_mailto(std::string_view oggetto, std::string_view corpo);
// Whether an entry's file must stay out of the zip, by its name: secrets and chats never leave.
bool escluso_dal_pacchetto(std::string_view file);

struct NomeRapporto {
    std::string nome;      // rapporto-kit_20250314_0930_654321
    std::string suffisso;  // 654321
};
// From the local time with offset (2025-03-14T09:30:05+0100) and the nanoseconds since 1970.
NomeRapporto nome_rapporto(std::string_view ora_locale, std::uint64_t nanosecondi);

// Where the archiver starts (-C) and the folder it packs, for a staging folder.
VRK_OSPITE_WINDOWS namespace windows {
std::pair<std::string, std::string> dividi_cartella(std::string_view cartella);
// The single argument that makes Explorer show the file selected.
std::string argomento_seleziona(std::string_view file);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
std::pair<std::string, std::string> dividi_cartella(std::string_view cartella);
}  // namespace posix

// "~" and the rest of the path when it lies in the home folder, else the path itself.
std::string percorso_breve(std::string_view percorso, std::string_view home);

// The page's commands.
Esito<json> rapporto_anteprima(guscio::Applicazione& app, std::string cartella);
Esito<json> rapporto_prepara(guscio::Applicazione& app, std::string cartella, bool consenso);

}  // namespace vrk::rapporto
