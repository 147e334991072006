// The monthly spending cap, kept by the Kit's script alone, and the link steps of the card.
#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"

#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <filesystem>

namespace vrk::higgsfield {

namespace {

constexpr std::uint32_t tetto_massimo = 100000;
constexpr std::uint64_t secondi_tetto = 30;
constexpr std::size_t massimo_messaggio = 200;
constexpr std::string_view formato_passi = "dorvanta-passi-collegamento/1";

std::string_view testo_numero_sbagliato() {
    return tr("Scrivi un numero intero di crediti, da 1 a 100000.", "Write a whole number of credits, from 1 to 100000.");
}

// The Kit's copy first; the application's only when the Kit holds no such file at all.
std::optional<std::string> file_passi(std::string_view cartella) {
    auto nel_kit = percorsi::unisci_percorso(cartella, {"moduli", "collega-higgsfield", "passi_app.json"});
    if (disco::e_file_vero(nel_kit)) return nel_kit;
    const auto copia = script_higgsfield_app();
    if (!copia) return std::nullopt;
    auto dell_app = percorsi::testo_fs(percorsi::percorso_fs(*copia).parent_path() / "passi_app.json");
    if (disco::e_file_vero(dell_app)) return dell_app;
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> leggi_tetto(std::string_view crediti) {
    const std::string senza_separatori = testo::sostituisci_tutto(
        testo::sostituisci_tutto(testo::sostituisci_tutto(testo::taglia(crediti), ".", ""), " ", ""), "\u00A0", "");
    if (senza_separatori.empty() || senza_separatori.size() > 6) return std::nullopt;
    std::uint32_t valore = 0;
    for (const char c : senza_separatori) {
        if (c < '0' || c > '9') return std::nullopt;
        valore = valore * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (valore < 1 || valore > tetto_massimo) return std::nullopt;
    return valore;
}

Esito<json> higgsfield_tetto(guscio::Applicazione& app, std::string cartella, std::string crediti) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    const auto tetto = leggi_tetto(crediti);
    if (!tetto) return json{{"ok", false}, {"messaggio", testo_numero_sbagliato()}};
    const auto script = percorso_script_higgsfield(qui.cartella);
    if (!script) return json{{"ok", false}, {"stato", valuta_higgsfield(qui.cartella, qui.home, std::nullopt, false)}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};

    const auto cifre = std::to_string(*tetto);
    // The box turns the Mac's wording into the PC's itself.
    const bool si = comune::chiedi_conferma(
        app,
        std::string(tr("Tetto di Higgsfield: ", "Higgsfield cap: ")) + cifre +
            std::string(tr(" crediti al mese?", " credits a month?")),
        std::string(tr("Il Velandrino potrà usare al massimo ", "The Velandrino can use at most ")) + cifre +
            std::string(tr(" crediti Higgsfield al mese, ogni contenuto solo con il tuo ok. Oltre, il Mac blocca ogni "
                           "generazione. La regola va anche nella mappa del tuo sistema. Lo cambi quando vuoi, da qui.",
                           " Higgsfield credits a month, each piece only with your OK. Above that, your Mac blocks every "
                           "generation. The rule also goes into your system’s map. You can change it whenever you "
                           "like, from here.")),
        tr("Salva il tetto", "Save the cap"), tr("Annulla", "Cancel"));
    if (!si) return json{{"ok", false}, {"annullato", true}};

    const std::vector<std::string> argomenti = {comune::scegli_python(), *script, "tetto", "imposta", "--mese", cifre,
                                                "--cartella", qui.cartella};
    // The script asks for its own confirmation with "SI "; it is answered once.
    PROVA_ASSEGNA(risultato, comune::esegui_argv(argomenti, "SI ", "SI", qui.home, qui.cartella, secondi_tetto,
                                                 {{"PYTHONDONTWRITEBYTECODE", "1"}}));
    (void)metti_gancio_higgsfield(qui.cartella);
    json stato = valuta_higgsfield(qui.cartella, qui.home, std::nullopt, false);
    if (risultato.codice == 0) return json{{"ok", true}, {"tetto", *tetto}, {"stato", std::move(stato)}};
    const auto riga = ultima_riga_testo(comune::togli_sequenze_terminale(risultato.testo)).value_or("");
    return json{{"ok", false},
                {"stato", std::move(stato)},
                {"messaggio", std::string(testo::primi_caratteri(riga, massimo_messaggio))}};
}

Esito<json> higgsfield_passi(std::string cartella) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    const auto non_trovati = [] {
        return errore(TipoErrore::Formato, std::string(tr("I testi del collegamento non si trovano: aggiorna l'app.",
                                                          "The connection texts can’t be found: update the app.")));
    };
    const auto file = file_passi(qui.cartella);
    if (!file) return non_trovati();
    const auto testo_file = comune::leggi_testo(*file);
    auto passi = testo_file ? analizza_json(*testo_file) : std::nullopt;
    if (!passi) return non_trovati();

    const json* formato = membro(*passi, "formato");
    const json* fornitore = membro(*passi, "fornitore");
    if (!passi->is_object() || !formato || *formato != formato_passi || !fornitore || *fornitore != "higgsfield")
        return errore(TipoErrore::Formato, std::string(tr("I testi del collegamento non sono validi.",
                                                          "The connection texts aren’t valid.")));
    json risposta = comune::scegli_testi_lingua(*passi, inglese());
    risposta.erase("testi_en");
    risposta.erase("nota_per_l_app");
    return risposta;
}

}  // namespace vrk::higgsfield
