// The provider records' files and scripts: the link record, the script in the Kit and the runs of
// the script.
#include "app/fornitori/fornitori.hpp"

#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <filesystem>

namespace vrk::fornitori {

namespace {

constexpr std::size_t lunghezza_quando = 16;

std::string testo_troppo_lungo(const Fornitore& f) {
    return std::string(f.etichetta) +
           std::string(tr(" ci sta mettendo troppo: riprova tra poco.", " is taking too long: try again in a moment."));
}

std::string_view senza_rifiutato(std::string_view riga) {
    constexpr std::string_view prefisso = "RIFIUTATO: ";
    while (riga.starts_with(prefisso)) riga.remove_prefix(prefisso.size());
    return riga;
}

}  // namespace

comune::ModuloKit modulo_kit(const Fornitore& f) noexcept {
    return {
        .cartella = f.modulo,
        .script = f.script,
        .chiave = f.nome,
        .nome = f.etichetta,
        .formato_account = f.formato_account,
        .formato_proposta = f.formato_proposta,
        .variabili = f.variabili,
        .variabile_app = f.variabile_modulo_app,
    };
}

std::string percorso_collegamento(std::string_view cartella, const Fornitore& f) {
    return comune::file_pannello_modulo(cartella, f.nome);
}

std::string minuto_locale() {
    auto quando = tempo::adesso_locale(tempo::Formato::Minuti);
    if (quando.size() != lunghezza_quando) quando.clear();
    return quando;
}

void scrivi_file_stato(const std::string& percorso_testo, const json& oggetto) {
    const auto percorso = percorsi::percorso_fs(percorso_testo);
    // A folder that cannot be made shows up as the failed write below.
    (void)privato::crea_cartella_privata(percorsi::testo_fs(percorso.parent_path()));
    auto temporaneo = percorso;
    temporaneo.replace_extension("json.tmp");
    // The file is only ever replaced by a rename, so a reader never sees half of it; a failure
    // leaves the old file and is not the caller's concern.
    (void)privato::scrivi_file_privato(percorso_testo, testo_json(oggetto) + "\n", percorsi::testo_fs(temporaneo));
}

void scrivi_collegamento(std::string_view cartella, const Fornitore& f, const json& risultato) {
    // nlohmann's object is a map ordered by key, so the members come out in alphabetical order.
    const json record = {
        {"formato", formato_collegamento},
        {"quando", minuto_locale()},
        {"stato", copia_membro(risultato, "stato")},
        {"motivo", copia_membro(risultato, "motivo")},
        {"squadre", copia_membro(risultato, "squadre")},
    };
    scrivi_file_stato(percorso_collegamento(cartella, f), record);
}

std::optional<json> leggi_collegamento(std::string_view cartella, const Fornitore& f) {
    return comune::leggi_pannello_modulo(cartella, f.nome);
}

std::optional<std::string> script_fornitore(std::string_view cartella, const Fornitore& f) {
    auto percorso = percorsi::unisci_percorso(cartella, {"moduli", f.modulo, f.script});
    if (!disco::e_file_vero(percorso)) return std::nullopt;
    return percorso;
}

std::optional<std::string> script_fornitore_app(const Fornitore& f) {
    auto percorso = comune::script_modulo_app(modulo_kit(f));
    if (!percorso) return std::nullopt;
    return std::move(*percorso);
}

comune::Variabili variabili_prova_fornitore(const Fornitore& f) {
    return variabili_di_prova(std::vector<std::string>(f.variabili.begin(), f.variabili.end()));
}

Esito<comune::UscitaProcesso> ambiente_python(const Fornitore& f, std::string_view cartella, std::string_view home,
                                              std::string_view script, std::span<const std::string> argomenti,
                                              std::optional<std::string_view> ingresso, std::uint64_t secondi,
                                              const comune::Variabili& variabili) {
    return comune::esegui_modulo_python(modulo_kit(f), cartella, home, script, argomenti, ingresso, secondi, variabili);
}

Esito<comune::RisultatoRisposte> esegui_in_terminale(const Fornitore& f, std::string_view cartella,
                                                     std::string_view home, std::string_view script,
                                                     std::span<const std::string> argomenti,
                                                     std::span<const comune::AttesaRisposta> risposte,
                                                     std::uint64_t secondi, const comune::Variabili& variabili) {
    auto esito = comune::esegui_programma_kit(comune::argomenti_python(script, argomenti), risposte, home, cartella,
                                              secondi, variabili);
    // The bare runner's "tempo scaduto" does not say who is slow; the customer reads which link.
    if (!esito && esito.error().tipo == TipoErrore::TempoScaduto) esito.error().messaggio = testo_troppo_lungo(f);
    return esito;
}

std::string ultima_riga_utile(std::string_view testo, std::string_view home) {
    std::optional<std::string_view> ultima;
    for (auto riga : testo::righe(testo)) {
        riga = testo::taglia(riga);
        if (riga.empty() || riga.starts_with('{') || riga.starts_with("Scrivi ")) continue;
        ultima = riga;
    }
    if (!ultima) return {};
    auto pulita = comune::pulisci_testo(senza_rifiutato(*ultima), home);
    pulita.resize(testo::primi_caratteri(pulita, comune::massimo_messaggio_uscita).size());
    return pulita;
}

}  // namespace vrk::fornitori
