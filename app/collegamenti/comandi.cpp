// The Google module's ordinary steps, the project key file and the developer token.
#include "app/collegamenti/collegamenti.hpp"
#include "app/collegamenti/google.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "app/fornitori/fornitori.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace vrk::collegamenti {

namespace {

std::unexpected<Errore> azione_non_permessa() {
    return errore(TipoErrore::Argomenti, std::string(tr("Azione non permessa.", "Action not allowed.")));
}

// One ordinary action: the module's arguments (before the values that the customer chose) and
// its time-out.
struct Azione {
    std::string_view nome;
    std::array<std::string_view, 3> argomenti;
    std::uint64_t secondi;
};

constexpr auto azioni = std::to_array<Azione>({
    {"stato", {"verifica", "--senza-rete"}, 45},
    {"verifica", {"verifica"}, 90},
    {"spegni", {"scritture", "spegni"}, 45},
    {"modifiche-stato", {"scritture", "stato"}, 45},
    {"proposte", {"ads", "proposte"}, 45},
    {"rifiuta", {"ads", "rifiuta"}, 45},
    {"account-elenco", {"account", "elenca"}, 90},
    {"account-scegli", {"account", "scegli"}, 45},
});

// The customer's values that follow the action's fixed arguments, or the result that refuses them.
std::variant<std::vector<std::string>, json> valori_azione(std::string_view azione, const std::optional<json>& valori) {
    if (azione == "spegni") {
        // Only the exact word: a revocation cannot be undone from here.
        if (valore_testo(valori, "revoca") == "si") return std::vector<std::string>{"--revoca"};
        return std::vector<std::string>{};
    }
    if (azione == "rifiuta") {
        const auto id = valore_testo(valori, "id");
        if (!id_proposta_valido(id)) return risultato_errore(tr("Codice non valido.", "Invalid code."));
        return std::vector<std::string>{id};
    }
    if (azione == "account-scegli") {
        const auto ads = numero_ads(valore_testo(valori, "ads"));
        if (!ads)
            return risultato_errore(tr("Il numero dell'account Google Ads ha 10 cifre.",
                                       "The Google Ads account number has 10 digits."));
        const auto analytics = valore_testo(valori, "analytics");
        const auto sito = valore_testo(valori, "sito");
        if (!proprieta_analytics_valida(analytics) || !sito_valido(sito))
            return risultato_errore(tr("Scelta non valida: riprova dall'elenco.", "Invalid choice: try again from the list."));
        return std::vector<std::string>{"--ads", *ads, "--analytics", analytics, "--sito", sito};
    }
    return std::vector<std::string>{};
}

Esito<json> passi(std::string_view cartella, std::string_view fornitore) {
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco()));
    if (fornitore != "google")
        return errore(TipoErrore::Argomenti, std::string(tr("Collegamento non permesso.", "Connection not allowed.")));
    auto documento = leggi_passi_app(valida, fornitore);
    if (!documento || !script_google(valida)) return json{{"modulo", "assente"}};
    return json{{"ok", true}, {"passi", std::move(*documento)}};
}

// The Downloads folders of the home: the usual one and the one the desktop's user folders name.
std::vector<std::string> cartelle_download(const std::string& home) {
    std::vector<std::string> cartelle = {percorsi::unisci_percorso(home, {"Downloads"})};
    const auto dirs = comune::leggi_testo(percorsi::unisci_percorso(home, {".config", "user-dirs.dirs"}));
    if (!dirs) return cartelle;
    for (auto riga : testo::righe(*dirs)) {
        riga = testo::taglia(riga);
        constexpr std::string_view prefisso = "XDG_DOWNLOAD_DIR=\"$HOME/";
        if (!riga.starts_with(prefisso) || !riga.ends_with('"')) continue;
        const auto relativo = riga.substr(prefisso.size(), riga.size() - prefisso.size() - 1);
        if (!relativo.empty()) cartelle.push_back(percorsi::unisci_percorso(home, {std::string_view(relativo)}));
    }
    return cartelle;
}

bool in_download(std::string_view file, const std::string& home) {
    for (const auto& cartella : cartelle_download(home))
        if (percorsi::dentro_cartella(file, cartella)) return true;
    return false;
}

std::optional<std::string> scegli_file_chiave(guscio::Applicazione& app) {
    if (e_a_secco()) return comune::variabile_di_prova_piena("VRK_FILE_SCELTO");
    guscio::RichiestaFile richiesta;
    richiesta.titolo = tr("Il file della chiave di Google", "Your Google key file");
    richiesta.filtri = {{std::string(tr("File JSON", "JSON file")), {"*.json"}}};
    auto scelti = app.dialoghi.scegli_file(richiesta);
    if (scelti.empty()) return std::nullopt;
    return std::move(scelti.front());
}

bool gia_caricato(const json& rapporto) {
    const json* ok = membro(rapporto, "ok");
    const json* messaggio = membro(rapporto, "messaggio");
    return ok && *ok == false && messaggio && messaggio->is_string() &&
           messaggio->get_ref<const std::string&>().find("già caricato") != std::string::npos;
}

// Every text of the report, at any depth, with the secret shown as "[nascosto]".
// A letter, digit, "_" or "-" beside an occurrence makes it part of a longer word, not the secret.
bool di_parola(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Every occurrence of the secret that stands whole becomes "[nascosto]": a short token must not
// eat the letters of the words around it.
std::string nascondi_intero(std::string_view testo_valore, std::string_view segreto) {
    std::string risultato;
    std::size_t da = 0;
    for (std::size_t trovato; (trovato = testo_valore.find(segreto, da)) != std::string_view::npos;) {
        const auto fine = trovato + segreto.size();
        const bool intero = (trovato == 0 || !di_parola(testo_valore[trovato - 1])) &&
                            (fine == testo_valore.size() || !di_parola(testo_valore[fine]));
        risultato.append(testo_valore.substr(da, trovato - da)).append(intero ? "[nascosto]" : segreto);
        da = fine;
    }
    return risultato.append(testo_valore.substr(da));
}

void nascondi_segreto(json& valore, std::string_view segreto) {
    if (valore.is_string()) {
        auto& testo_valore = valore.get_ref<std::string&>();
        if (testo_valore.find(segreto) != std::string::npos)
            testo_valore = nascondi_intero(testo_valore, segreto);
        return;
    }
    if (valore.is_array() || valore.is_object())
        for (auto& elemento : valore) nascondi_segreto(elemento, segreto);
}

// The project key pasted as the text of the file Google Cloud gives: a JSON object, not larger
// than such a file ever is.
constexpr std::size_t massima_chiave_incollata = 64 * 1024;

bool chiave_progetto_valida(std::string_view testo_chiave) {
    if (testo_chiave.empty() || testo_chiave.size() > massima_chiave_incollata) return false;
    const auto valore = analizza_json(testo_chiave);
    return valore && valore->is_object() && !valore->empty();
}

// A private file with the pasted key for the module's "client --da", removed with its owner: the
// module takes the key only from a file, and the key must not stay on the disk after the run.
class FileChiave {
public:
    static Esito<FileChiave> scrivi(std::string_view contenuto) {
        const auto cartella = percorsi::unisci_percorso(comune::cartella_supporto(percorsi::cartella_home()), {"temporanei"});
        PROVA(privato::crea_cartella_privata(cartella));
        FileChiave file(percorsi::unisci_percorso(cartella, {"chiave-google-" + std::to_string(::getpid()) + ".json"}));
        // A file left by a run that was killed would refuse the private creation.
        std::error_code ec;
        std::filesystem::remove(percorsi::percorso_fs(file.m_percorso), ec);
        PROVA_ASSEGNA(fd, privato::crea_file_privato(file.m_percorso));
        PROVA(scrivi_tutto(fd.get(), contenuto));
        return file;
    }
    FileChiave(FileChiave&& altro) noexcept : m_percorso(std::exchange(altro.m_percorso, {})) {}
    FileChiave& operator=(FileChiave&&) = delete;
    ~FileChiave() {
        if (m_percorso.empty()) return;
        std::error_code ec;
        std::filesystem::remove(percorsi::percorso_fs(m_percorso), ec);
    }
    const std::string& percorso() const { return m_percorso; }

private:
    explicit FileChiave(std::string percorso) : m_percorso(std::move(percorso)) {}
    std::string m_percorso;
};

// The pasted developer token, on the module's standard input only.
Esito<json> salva_token(const ModuloGoogle& modulo, const fornitori::Segreto& token) {
    if (!token_valido(token.vista()))
        return risultato_errore(tr("Incolla il token sviluppatore copiato da Google Ads, senza spazi.",
                                   "Paste the developer token copied from Google Ads, with no spaces."));
    const auto ingresso = token.con_a_capo();
    const std::vector<std::string> argomenti = {"token-sviluppatore", "--sostituisci"};
    PROVA_ASSEGNA(rapporto, esegui_google(modulo, argomenti, ingresso.vista(), 90));
    nascondi_segreto(rapporto, token.vista());
    return rapporto;
}

// The pasted project key, handed to the module as the key file it would have been given.
Esito<json> salva_chiave_progetto(const ModuloGoogle& modulo, const fornitori::Segreto& chiave,
                                  const std::optional<json>& valori) {
    if (!chiave_progetto_valida(chiave.vista()))
        return risultato_errore(tr("Questa non è la chiave del progetto: incolla tutto il testo del file scaricato da Google Cloud.",
                                   "This isn’t the project key: paste the whole text of the file downloaded from Google Cloud."));
    PROVA_ASSEGNA(file, FileChiave::scrivi(chiave.vista()));
    std::vector<std::string> argomenti = {"client", "--da", file.percorso()};
    // Only the exact word replaces a key that is already there.
    if (valore_testo(valori, "sostituisci") == "si") argomenti.emplace_back("--sostituisci");
    argomenti.emplace_back("--json");
    PROVA_ASSEGNA(rapporto, esegui_google(modulo, argomenti, std::nullopt, 30));
    nascondi_segreto(rapporto, chiave.vista());
    return rapporto;
}

}  // namespace

Esito<json> collegamento(std::string cartella, std::string fornitore, std::string azione, std::optional<json> valori) {
    const auto voce = std::find_if(azioni.begin(), azioni.end(), [&](const Azione& a) { return a.nome == azione; });
    if (azione != "passi" && voce == azioni.end()) return azione_non_permessa();
    if (azione == "passi") return passi(cartella, fornitore);

    PROVA_ASSEGNA(controllo, controlla_modulo(cartella, fornitore));
    if (const auto* presto = std::get_if<json>(&controllo)) return *presto;
    const auto& modulo = std::get<ModuloGoogle>(controllo);
    auto scelte = valori_azione(azione, valori);
    if (auto* rifiuto = std::get_if<json>(&scelte)) return std::move(*rifiuto);

    std::vector<std::string> argomenti;
    for (auto a : voce->argomenti)
        if (!a.empty()) argomenti.emplace_back(a);
    for (auto& s : std::get<std::vector<std::string>>(scelte)) argomenti.push_back(std::move(s));
    argomenti.emplace_back("--json");
    return esegui_google(modulo, argomenti, std::nullopt, voce->secondi);
}

Esito<json> collegamento_file(guscio::Applicazione& app, std::string cartella) {
    PROVA_ASSEGNA(controllo, controlla_modulo(cartella, "google"));
    if (const auto* presto = std::get_if<json>(&controllo)) return *presto;
    const auto& modulo = std::get<ModuloGoogle>(controllo);
    const auto file = scegli_file_chiave(app);
    if (!file) return risultato_annullato();

    // Only a file in the Downloads folder is offered for removal: anywhere else it may be the
    // customer's own copy.
    const bool togli = in_download(*file, percorsi::cartella_home()) &&
        comune::chiedi_conferma(app, tr("Tolgo il file da Download?", "Remove the file from Downloads?"),
                                tr("Salvo la chiave del tuo progetto Google al sicuro sul Mac, in un file che solo tu puoi leggere. Poi tolgo da Download il file che hai scaricato?",
                                   "I save your Google project key safely on the Mac, in a file only you can read. Shall I then remove the file you downloaded from Downloads?"),
                                tr("Sì, toglilo", "Yes, remove it"), tr("Lascialo", "Leave it"));
    std::vector<std::string> argomenti = {"client", "--da", *file};
    if (togli) argomenti.emplace_back("--rimuovi-originale");
    argomenti.emplace_back("--json");
    PROVA_ASSEGNA(rapporto, esegui_google(modulo, argomenti, std::nullopt, 30));

    if (gia_caricato(rapporto)) {
        const bool sostituisci = comune::chiedi_conferma(
            app, tr("Sostituisco la chiave di Google?", "Replace the Google key?"),
            tr("Sul Mac c'è già la chiave di un progetto Google. Se la sostituisco, le autorizzazioni di prima non valgono più: dovrai premere di nuovo «Autorizza».",
               "There’s already a Google project key on this Mac. If I replace it, the earlier authorizations stop working: you’ll need to press “Authorize” again."),
            tr("Sostituisci", "Replace"), tr("Annulla", "Cancel"));
        if (!sostituisci) return risultato_annullato();
        argomenti.insert(argomenti.begin() + 3, "--sostituisci");
        PROVA_ASSEGNA(secondo, esegui_google(modulo, argomenti, std::nullopt, 30));
        rapporto = std::move(secondo);
    }
    rapporto["file"] = percorsi::testo_fs(percorsi::percorso_fs(*file).filename());
    return rapporto;
}

Esito<json> collegamento_segreto(std::string cartella, std::string fornitore, std::string azione,
                                 std::optional<json> valori, std::vector<std::string> segreti) {
    // Every pasted text is held in a buffer zeroed when the command ends, whatever road it takes.
    std::vector<fornitori::Segreto> custoditi;
    for (auto& s : segreti) {
        custoditi.emplace_back(testo::taglia(s));
        fornitori::cancella_testo(s);
    }
    // "token" is what a guided step that pastes a token sends; for Google that token is the
    // developer token. "app" pastes the project key in place of choosing its file.
    const bool token = azione == "token-sviluppatore" || azione == "token";
    if (fornitore != "google" || (!token && azione != "app")) return azione_non_permessa();
    PROVA_ASSEGNA(controllo, controlla_modulo(cartella, fornitore));
    if (const auto* presto = std::get_if<json>(&controllo)) return *presto;
    const auto& modulo = std::get<ModuloGoogle>(controllo);
    if (custoditi.size() != 1) {
        if (token)
            return risultato_errore(tr("Incolla il token sviluppatore copiato da Google Ads, senza spazi.",
                                       "Paste the developer token copied from Google Ads, with no spaces."));
        return risultato_errore(tr("Questa non è la chiave del progetto: incolla tutto il testo del file scaricato da Google Cloud.",
                                   "This isn’t the project key: paste the whole text of the file downloaded from Google Cloud."));
    }
    PROVA_ASSEGNA(rapporto, token ? salva_token(modulo, custoditi.front()) : salva_chiave_progetto(modulo, custoditi.front(), valori));
    if (const json* uscita = membro(rapporto, "uscita"); uscita && *uscita == 0) rapporto["ok"] = true;
    return rapporto;
}

}  // namespace vrk::collegamenti
