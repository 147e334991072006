/*
 * Finds the Google module's script in the work folder, runs it with Python and turns what it
 * prints into JSON reports. Control starts at controlla_modulo, whose ModuloGoogle both runners
 * need: esegui_google runs a plain process, while esegui_con_conferma answers a prompt on a
 * terminal. Both put their own text on a time-out and add the exit code to the report, and output
 * without JSON falls back on the lines kept by righe_utili. The texts of the steps file are
 * optional, and each lookup has a built-in text to return instead.
 */
#include "app/collegamenti/google.hpp"

#include "app/collegamenti/collegamenti.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/domande_risposte.hpp"
#include "app/comune/file.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::collegamenti {

namespace {

constexpr std::string_view formato_passi = "dorvanta-passi-collegamento/1";
constexpr std::size_t massimo_riga = 400;
// Counted in characters, not bytes, and the limit itself is accepted.
constexpr std::size_t massimo_testo_passi = 2999;
constexpr std::uint64_t secondi_conferma = 90;
constexpr auto variabili_google_finto = std::to_array<std::string_view>({"DORVANTA_GOOGLE_API", "DORVANTA_GOOGLE_TIMEOUT"});

std::string_view testo_tempo() { return tr("Ci sta mettendo troppo: riprova tra poco.", "It’s taking too long: try again in a moment."); }

std::string_view testo_tempo_conferma() {
    // The script may already have acted, so the customer checks before trying again.
    return tr("Ci sta mettendo troppo: controlla nel pannello se è andata, prima di riprovare.",
              "It’s taking too long: check in the panel whether it went through before trying again.");
}

// Joins the lines from index da on. The index is clamped to the size, so a start past the end
// gives an empty text instead of an invalid iterator.
std::string unisci(const std::vector<std::string>& righe, std::size_t da) {
    std::vector<std::string> parte(righe.begin() + static_cast<std::ptrdiff_t>(std::min(da, righe.size())), righe.end());
    return testo::unisci(parte, " ");
}

}  // namespace

Esito<std::variant<ModuloGoogle, json>> controlla_modulo(std::string_view cartella, std::string_view fornitore) {
    // The folder comes first because the script's path is built from the checked form, valida, not
    // from the caller's text.
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco()));
    if (fornitore != "google")
        return errore(TipoErrore::Argomenti, std::string(tr("Collegamento non permesso.", "Connection not allowed.")));
    auto script = script_google(valida);
    // A missing module is an ordinary answer, not an error. It is tested before the Python tools,
    // so "assente" is reported even when the tools are missing too.
    if (!script) return json{{"modulo", "assente"}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    return ModuloGoogle{std::move(valida), std::move(*script)};
}

std::optional<std::string> script_google(std::string_view cartella) {
    auto percorso = percorsi::unisci_percorso(cartella, {"moduli", "collega-google", "collega_google.py"});
    if (!disco::e_file_vero(percorso)) return std::nullopt;
    return percorso;
}

std::optional<json> leggi_passi_app(std::string_view cartella, std::string_view fornitore) {
    if (fornitore != "google") return std::nullopt;
    const auto testo_file = comune::leggi_testo(percorsi::unisci_percorso(cartella, {"moduli", "collega-google", "passi_app.json"}));
    if (!testo_file) return std::nullopt;
    auto passi = analizza_json(*testo_file);
    if (!passi || !passi->is_object()) return std::nullopt;
    const json* formato = membro(*passi, "formato");
    // The format must match in full, version included; a file of another version is treated as if
    // there were none.
    if (!formato || !formato->is_string() || *formato != formato_passi) return std::nullopt;
    return comune::scegli_testi_lingua(*passi, inglese());
}

comune::Variabili ambiente_google_finto() {
    return variabili_di_prova({variabili_google_finto.begin(), variabili_google_finto.end()});
}

// Builds the command without starting it. The script is Python's first argument and the caller's
// arguments follow in their order.
processo::DescrizioneComando comando_modulo(std::string_view cartella, std::string_view script,
                                            std::span<const std::string> argomenti, const comune::Variabili& variabili) {
    processo::DescrizioneComando comando{.programma = comune::scegli_python(), .cartella_lavoro = std::string(cartella)};
    comando.argomenti.emplace_back(script);
    comando.argomenti.insert(comando.argomenti.end(), argomenti.begin(), argomenti.end());
    comune::ambiente_base(comando, percorsi::cartella_home(), {}, {});
    // Keeps Python from writing __pycache__ folders into the customer's work folder.
    comando.imposta.emplace_back("PYTHONDONTWRITEBYTECODE", "1");
    // Makes the script's output UTF-8 whatever the locale of the child process.
    comando.imposta.emplace_back("PYTHONIOENCODING", "utf-8");
    // Python's webbrowser module reads this variable; `true` is a command that does nothing and
    // succeeds, so no page opens.
    comando.imposta.emplace_back("BROWSER", "true");
    comando.imposta.insert(comando.imposta.end(), variabili.begin(), variabili.end());
    return comando;
}

processo::DescrizioneComando comando_google(const ModuloGoogle& modulo, std::span<const std::string> argomenti) {
    return comando_modulo(modulo.cartella, modulo.script, argomenti, ambiente_google_finto());
}

// An error means that the run itself failed. A script that ran and ended with a non-zero code
// still gives a report, so callers must look at `ok` and `uscita`.
Esito<json> esegui_google(const ModuloGoogle& modulo, std::span<const std::string> argomenti,
                          std::optional<std::string_view> ingresso, std::uint64_t secondi) {
    auto esito = comune::esegui_processo(comando_google(modulo, argomenti), ingresso, secondi);
    if (!esito) {
        auto e = std::move(esito).error();
        // Only the message changes; the error keeps its type, so callers can still tell a time-out
        // from other failures.
        if (e.tipo == TipoErrore::TempoScaduto) e.messaggio = std::string(testo_tempo());
        return std::unexpected(std::move(e));
    }
    const auto codice = static_cast<std::int32_t>(esito->codice);
    json rapporto;
    if (auto trovato = comune::leggi_json_uscita(esito->uscita)) {
        rapporto = std::move(*trovato);
    } else {
        // The line break keeps the last line of output from running into the first line of errors.
        // Errors come second, so they are the last to be dropped when only three lines are kept.
        const auto righe = righe_utili(esito->uscita + "\n" + esito->errori, 3);
        rapporto = {{"ok", codice == 0}, {"messaggio", unisci(righe, 0)}, {"righe", righe}};
    }
    // Set after both branches, so it replaces an `uscita` that the script may have printed itself.
    rapporto["uscita"] = codice;
    return rapporto;
}

json rapporto_con_conferma(std::int32_t codice, std::string_view testo) {
    // Starting from an empty object lets the lines below add keys even when the screen held no
    // JSON.
    json rapporto = comune::leggi_json_uscita(testo).value_or(json::object());
    const auto righe = righe_utili(testo, 6);
    // The script's own `ok` and `messaggio` win over the derived ones, while `righe` and `uscita`
    // are overwritten.
    if (!rapporto.contains("ok")) rapporto["ok"] = codice == 0;
    // With six lines the text starts at index 4 and joins the last two. The size test matters
    // because the subtraction is unsigned: with one line, 1 - 2 would wrap to a huge number.
    if (!rapporto.contains("messaggio")) rapporto["messaggio"] = unisci(righe, righe.size() >= 2 ? righe.size() - 2 : 0);
    rapporto["righe"] = righe;
    rapporto["uscita"] = codice;
    return rapporto;
}

Esito<json> esegui_con_conferma(const ModuloGoogle& modulo, std::span<const std::string> argomenti) {
    // Here the program is the first element of the list, unlike comando_modulo, which keeps it
    // apart from the arguments.
    std::vector<std::string> riga = {comune::scegli_python(), modulo.script};
    riga.insert(riga.end(), argomenti.begin(), argomenti.end());
    auto variabili = ambiente_google_finto();
    variabili.emplace_back("PYTHONDONTWRITEBYTECODE", "1");
    variabili.emplace_back("BROWSER", "true");
    auto esito = comune::esegui_argv(riga, "per confermare", "SI", percorsi::cartella_home(), modulo.cartella,
                                     secondi_conferma, variabili);
    if (!esito) {
        auto e = std::move(esito).error();
        if (e.tipo == TipoErrore::TempoScaduto) e.messaggio = std::string(testo_tempo_conferma());
        return std::unexpected(std::move(e));
    }
    return rapporto_con_conferma(esito->codice, esito->testo);
}

std::vector<std::string> righe_utili(std::string_view testo_uscita, std::size_t n) {
    // Cleaning comes before the split and the tests: a colour sequence in front of "{" or "SI"
    // would otherwise hide the line from the filter.
    const auto pulito = comune::sostituisci_carattere(comune::togli_sequenze_terminale(testo_uscita), U'\r', "");
    std::vector<std::string> tenute;
    for (auto riga : testo::dividi(pulito, '\n')) {
        riga = testo::taglia(riga);
        // Only a line that is exactly "SI" counts as the echo; a sentence that starts with it is
        // kept.
        if (riga.empty() || riga.starts_with('{') || riga == "SI") continue;
        tenute.emplace_back(testo::primi_caratteri(riga, massimo_riga));
    }
    // Drops from the front: five lines with n = 3 lose the first two. The size test keeps the
    // iterator from going before the beginning.
    if (tenute.size() > n) tenute.erase(tenute.begin(), tenute.end() - static_cast<std::ptrdiff_t>(n));
    return tenute;
}

// Walks down one object for each part of the key, so "a.b" reads member "a" and then "b" inside
// it. A missing step ends the walk with the built-in text.
std::string testo_passi(const std::optional<json>& passi, std::string_view chiave, std::string_view predefinito) {
    if (inglese() || !passi) return std::string(predefinito);
    const json* qui = &*passi;
    for (auto parte : testo::dividi(chiave, '.')) {
        qui = membro(*qui, parte);
        if (!qui) return std::string(predefinito);
    }
    if (!qui->is_string()) return std::string(predefinito);
    // get_ref throws on another type, so the string test above must come first.
    const auto& valore = qui->get_ref<const std::string&>();
    if (testo::taglia(valore).empty() || testo::conta_caratteri(valore) > massimo_testo_passi) return std::string(predefinito);
    return valore;
}

json risultato_annullato() { return {{"ok", false}, {"annullato", true}}; }

json risultato_errore(std::string_view messaggio) { return {{"ok", false}, {"messaggio", messaggio}}; }

std::string valore_testo(const std::optional<json>& valori, std::string_view chiave) {
    const json* valore = valori ? membro(*valori, chiave) : nullptr;
    return valore && valore->is_string() ? valore->get<std::string>() : std::string();
}

}  // namespace vrk::collegamenti
