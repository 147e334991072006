// The bridge's state: the Kit script's verification report, the installation record, the
// download's progress, the pairing picture and the day's messages in the bridge's log.
#include "app/whatsapp/interno.hpp"
#include "app/whatsapp/whatsapp.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/file.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/terminale.hpp"
#include "piattaforma/testo.hpp"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <vector>

namespace vrk::whatsapp {

namespace {

constexpr std::uint64_t secondi_verifica = 40;
// The process query is bounded too: a PowerShell that hangs reads as no installer running.
constexpr std::uint64_t secondi_ricerca_installatore = 30;
constexpr std::uint64_t atteso_predefinito = 275;
constexpr std::uint64_t massimo_qr = 524288;
constexpr auto eta_massima_qr = std::chrono::seconds(90);
constexpr std::string_view firma_png = "\x89PNG\r\n\x1a\n";
constexpr std::string_view segno_messaggio = "messaggio in inbox:";

struct ChiudiCartella {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};

std::string testo_versione(const comune::VersioneModulo& v) {
    return std::to_string(v.maggiore) + "." + std::to_string(v.minore) + "." + std::to_string(v.correzione);
}

json copia_o_null(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore ? *valore : json(nullptr);
}

bool vero(const json* valore) { return valore && valore->is_boolean() && valore->get<bool>(); }

std::string parola_ponte(const json& rapporto) {
    const json* ponte = membro(rapporto, "ponte");
    const json* parola = ponte ? membro(*ponte, "stato") : nullptr;
    return parola && parola->is_string() ? parola->get<std::string>() : std::string();
}

bool record_in(const std::optional<json>& installazione, std::string_view stato) {
    if (!installazione) return false;
    const json* valore = membro(*installazione, "stato");
    return valore && *valore == stato;
}

std::optional<std::string> file_regolare_leggibile(const std::string& percorso, std::uint64_t massimo) {
    // Opened first and judged on what was opened, so that nothing can be swapped in between.
    const auto fd = disco::apri_lettura(percorso);
    if (!fd) return std::nullopt;
    const auto info = disco::stato_aperto(fd->get());
    if (!info || info->tipo != disco::Tipo::File) return std::nullopt;
    if (info->dimensione < 1 || info->dimensione > massimo) return std::nullopt;
    auto dati = leggi_tutto(fd->get());
    if (!dati || dati->size() > massimo) return std::nullopt;
    return *std::move(dati);
}

std::uint64_t righe_di_messaggi(const std::string& percorso, std::string_view data) {
    // Today's lines are the last ones of the log.
    const auto testo_log = comune::leggi_coda(percorso);
    if (!testo_log || !testo::utf8_valido(*testo_log)) return 0;
    std::uint64_t quante = 0;
    for (const auto riga : testo::dividi(*testo_log, '\n'))
        if (riga.starts_with(data) && riga.find(segno_messaggio) != std::string_view::npos) ++quante;
    return quante;
}

json oggetto_due(const json& rapporto, std::string_view nome, std::string_view a, std::string_view b) {
    const json* dentro = membro(rapporto, nome);
    const json vuoto = json::object();
    const json& fonte = dentro ? *dentro : vuoto;
    return {{a, copia_o_null(fonte, a)}, {b, copia_o_null(fonte, b)}};
}

json oggetto_progresso(std::string_view home) {
    const auto dati = cartella_dati_whatsapp(home);
    const auto info = disco::stato(dati);
    const std::uint64_t byte =
        info && info->tipo == disco::Tipo::Cartella ? tempo::dimensione_cartella(dati) : 0;
    const auto p = progresso(byte, atteso_mb());
    return {{"stato", "librerie-in-corso"}, {"modulo", true}, {"percento", p.percento}, {"mb", p.mb}, {"atteso_mb", p.atteso_mb}};
}

}  // namespace

std::optional<std::string> script_whatsapp(std::string_view cartella) {
    // A regular file only: a folder or a device under the script's name is no script.
    const auto percorso = percorsi::unisci_percorso(cartella, {"moduli", modulo_whatsapp.cartella, modulo_whatsapp.script});
    if (const auto info = disco::stato(percorso); !info || info->tipo != disco::Tipo::File)
        return std::nullopt;
    return percorso;
}

std::string percorso_installatore(std::string_view cartella) {
    return percorsi::unisci_percorso(cartella, {"moduli", modulo_whatsapp.cartella, "installa.sh"});
}

std::string cartella_dati_whatsapp(std::string_view home) {
    return percorsi::unisci_percorso(home, {".config", "dorvanta", "whatsapp"});
}

std::optional<json> leggi_installazione_whatsapp(std::string_view cartella) {
    json record = comune::leggi_json(comune::file_pannello_modulo(cartella, "whatsapp-installazione"));
    const json* formato = membro(record, "formato");
    if (!formato || *formato != formato_installazione) return std::nullopt;
    return record;
}

void scrivi_installazione_whatsapp(std::string_view cartella, const json& record) {
    const auto percorso = comune::file_pannello_modulo(cartella, "whatsapp-installazione");
    const auto pannello = percorsi::unisci_percorso(cartella, {".vrk", "pannello"});
    if (!privato::crea_cartella_privata(pannello)) return;
    (void)privato::scrivi_file_privato(percorso, testo_json(record) + "\n",
                                       percorsi::unisci_percorso(pannello, {"whatsapp-installazione.json.tmp"}));
}

namespace windows {

processo::DescrizioneComando comando_installatore_in_corso(std::string_view systemroot, std::string_view installatore) {
    std::string script = "$t = " + terminale::windows::virgolette_powershell(installatore);
    script += "; if (Get-CimInstance Win32_Process | Where-Object { $_.ProcessId -ne $PID -and $_.CommandLine -and "
              "$_.CommandLine.Contains($t) }) { exit 0 } else { exit 1 }";
    return {
        .programma = percorsi::windows::unisci_percorso(systemroot, {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}),
        .argomenti = {"-NoProfile", "-NonInteractive", "-Command", std::move(script)},
        .console = processo::Console::Nascosta,
    };
}

bool installatore_in_corso(std::string_view cartella, std::string_view systemroot) {
    const auto esito =
        comune::esegui_processo(comando_installatore_in_corso(systemroot, percorso_installatore(cartella)),
                                std::nullopt, secondi_ricerca_installatore);
    return esito && esito->codice == 0;
}

bool installatore_in_corso(std::string_view cartella) {
    return installatore_in_corso(cartella, percorsi::windows::cerca_cartelle_programmi().systemroot);
}

}  // namespace windows

namespace posix {

namespace {

// The process runs the script itself: the script is its program, or a shell's first argument. A
// command line that only names the script somewhere (an editor, a search, a longer path) does not.
bool esegue_lo_script(std::string_view riga, std::string_view script) {
    // The arguments are separated by NULs, as the process table keeps them.
    std::vector<std::string_view> argomenti;
    for (std::size_t da = 0; da < riga.size() && argomenti.size() < 2;) {
        const auto fine = std::min(riga.find('\0', da), riga.size());
        argomenti.push_back(riga.substr(da, fine - da));
        da = fine + 1;
    }
    if (argomenti.empty()) return false;
    if (argomenti[0] == script) return true;
    if (argomenti.size() < 2 || argomenti[1] != script) return false;
    const auto programma = argomenti[0].substr(argomenti[0].rfind('/') + 1);
    return programma == "bash" || programma == "sh";
}

}  // namespace

bool processo_con_riga(std::string_view testo_cercato, std::string_view proc) {
    const std::string radice(proc);
    std::unique_ptr<DIR, ChiudiCartella> elenco(::opendir(radice.c_str()));
    if (!elenco) return false;
    const auto io = std::to_string(::getpid());
    while (const dirent* voce = ::readdir(elenco.get())) {
        const std::string_view nome = voce->d_name;
        if (nome.empty() || nome == io || !std::ranges::all_of(nome, testo::e_cifra)) continue;
        const auto riga = comune::leggi_testo(radice + "/" + std::string(nome) + "/cmdline");
        if (riga && esegue_lo_script(*riga, testo_cercato)) return true;
    }
    return false;
}

bool installatore_in_corso(std::string_view cartella) {
    return processo_con_riga(percorso_installatore(cartella));
}

} // namespace posix

std::string codifica_base64(std::string_view byte) {
    constexpr std::string_view alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string uscita;
    uscita.reserve((byte.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < byte.size(); i += 3) {
        const std::size_t resto = std::min<std::size_t>(3, byte.size() - i);
        std::uint32_t gruppo = 0;
        for (std::size_t k = 0; k < 3; ++k)
            gruppo = (gruppo << 8) | (k < resto ? static_cast<unsigned char>(byte[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            uscita += k <= resto ? alfabeto[(gruppo >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return uscita;
}

std::optional<std::string> leggi_qr(const std::string& percorso, std::chrono::system_clock::time_point adesso) {
    const auto info = disco::stato(percorso);
    if (!info || info->tipo != disco::Tipo::File) return std::nullopt;
    const auto modificato =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(info->modifica_ns)));
    // A picture written after `adesso` (a clock set back) still counts.
    if (adesso - modificato > eta_massima_qr) return std::nullopt;
    const auto dati = file_regolare_leggibile(percorso, massimo_qr);
    if (!dati || !dati->starts_with(firma_png)) return std::nullopt;
    return "data:image/png;base64," + codifica_base64(*dati);
}

std::uint64_t conta_messaggi_oggi(std::string_view home, std::string_view data) {
    const auto dati = cartella_dati_whatsapp(home);
    return righe_di_messaggi(percorsi::unisci_percorso(dati, {"ponte.log.1"}), data) +
           righe_di_messaggi(percorsi::unisci_percorso(dati, {"ponte.log"}), data);
}

std::uint64_t atteso_mb() {
    auto valore = comune::variabile_di_prova_piena("VRK_WA_ATTESO_MB");
    if (!valore) return atteso_predefinito;
    std::string_view cifre = *valore;
    if (cifre.starts_with('+')) cifre.remove_prefix(1);
    if (cifre.empty() || !std::ranges::all_of(cifre, testo::e_cifra)) return atteso_predefinito;
    std::uint64_t numero = 0;
    const auto [fine, errore] = std::from_chars(cifre.data(), cifre.data() + cifre.size(), numero);
    if (errore != std::errc{} || fine != cifre.data() + cifre.size()) return atteso_predefinito;
    return numero;
}

Progresso progresso(std::uint64_t byte, std::uint64_t atteso) {
    // At most 2^54 KiB, so a hundred times it still fits in 64 bits.
    const std::uint64_t kib = byte / 1024 + (byte % 1024 != 0 ? 1 : 0);
    // An expected size whose KiB do not fit in 64 bits (only the test switch can give one) is
    // larger than anything on disk.
    const bool enorme = atteso > std::numeric_limits<std::uint64_t>::max() / 1024;
    const std::uint64_t percento = atteso == 0 || enorme ? 0 : kib * 100 / (atteso * 1024);
    return {std::min<std::uint64_t>(percento, 99), kib / 1024, atteso};
}

Scelta scegli_stato(const json& rapporto, bool ferma_tutto, const std::optional<json>& installazione) {
    const json* passo = membro(rapporto, "passo_successivo");
    const std::string parola = passo && passo->is_string() ? passo->get<std::string>() : std::string();
    const bool nessun_passo = !passo || !passo->is_string();
    const json* ponte = membro(rapporto, "ponte");
    const bool acceso = ponte && vero(membro(*ponte, "acceso"));
    const auto stato_ponte = parola_ponte(rapporto);

    if (parola == "node") return {"da-riprovare", "node"};
    if (parola == "freni") return {"servono-freni", std::nullopt};
    if (parola == "accettazione") return {"avvertenza", std::nullopt};
    if (parola == "installazione")
        return {"librerie", record_in(installazione, "errore") ? std::optional<std::string>("installazione") : std::nullopt};
    if (nessun_passo && vero(membro(rapporto, "ok"))) return {"collegato", std::nullopt};
    if (ferma_tutto || stato_ponte.starts_with("in-pausa")) return {"da-riprovare", "fermo"};
    if (nessun_passo) return {"da-riprovare", "errore"};
    if (parola == "avvio") {
        if (acceso) return {"in-avvio", std::nullopt};
        if (stato_ponte == "fermo-errore") return {"da-riprovare", "errore"};
        return {"fermo", std::nullopt};
    }
    if (parola == "collegamento") {
        if (acceso && stato_ponte == "qr") return {"qr", std::nullopt};
        if (stato_ponte == "qr-scaduto" || stato_ponte == "scollegato") return {"da-collegare", stato_ponte};
        return {"da-collegare", std::nullopt};
    }
    return {"da-riprovare", "errore"};
}

json valuta_stato_whatsapp(std::string_view cartella, std::string_view home,
                           const std::optional<comune::VersioneModulo>& versione_app) {
    const auto script = script_whatsapp(cartella);
    if (!script) return {{"stato", "da-installare"}, {"modulo", false}};
    const auto versione = comune::leggi_versione_modulo(*script);

    auto installazione = leggi_installazione_whatsapp(cartella);
    if (record_in(installazione, "in-corso")) {
        if (installatore_in_corso(cartella)) return oggetto_progresso(home);
        // Nothing carries the installation out any more: the application or the computer stopped.
        (*installazione)["stato"] = "errore";
        (*installazione)["motivo"] = "interrotta";
        scrivi_installazione_whatsapp(cartella, *installazione);
    }

    const std::string argomenti[] = {"verifica", "--json"};
    const auto uscita = comune::esegui_python_con_ambiente_kit(cartella, home, *script, argomenti, secondi_verifica);
    const auto rapporto = comune::leggi_json_uscita(uscita ? std::string_view(uscita->uscita) : std::string_view{});
    if (!rapporto || !membro(*rapporto, "passo_successivo"))
        return {{"stato", "da-riprovare"}, {"motivo", "errore"}, {"modulo", true}};

    const bool ferma_tutto = chat::regole::interruttori_stop(home) == "tutto";
    const auto scelta = scegli_stato(*rapporto, ferma_tutto, installazione);
    const json* freni = membro(*rapporto, "freni");
    const json* stop = freni ? membro(*freni, "stop") : nullptr;
    json stato{
        {"stato", scelta.stato},
        {"motivo", scelta.motivo ? json(*scelta.motivo) : json(nullptr)},
        {"modulo", true},
        {"versione", versione ? json(testo_versione(*versione)) : json(nullptr)},
        {"da_aggiornare", versione && versione_app && *versione < *versione_app},
        {"ponte", oggetto_due(*rapporto, "ponte", "acceso", "stato")},
        {"sessione", copia_o_null(*rapporto, "sessione")},
        {"servizio", copia_o_null(*rapporto, "servizio")},
        {"invii", oggetto_due(*rapporto, "invii", "accesi", "al_ora")},
        {"pausa", stop && *stop == "azioni"},
    };
    if (scelta.stato == "qr") {
        const auto qr = leggi_qr(percorsi::unisci_percorso(cartella_dati_whatsapp(home), {"qr.png"}),
                                 std::chrono::system_clock::now());
        stato["qr"] = qr ? json(*qr) : json(nullptr);
    } else if (scelta.stato == "fermo" || scelta.stato == "collegato") {
        const auto oggi = tempo::adesso_locale(tempo::Formato::Data);
        stato["oggi"] = conta_messaggi_oggi(home, oggi.size() == 10 ? oggi : std::string());
    } else if (scelta.stato == "librerie" && record_in(installazione, "errore")) {
        stato["dettaglio"] = copia_o_null(*installazione, "messaggio");
        stato["codice"] = copia_o_null(*installazione, "codice");
    }
    return stato;
}

Esito<json> whatsapp_stato(std::string cartella) {
    PROVA_ASSEGNA(qui, cartella_e_home(cartella));
    if (script_whatsapp(qui.cartella) && !comune::strumenti_presenti())
        return json{{"stato", "da-riprovare"}, {"motivo", "strumenti-apple"}, {"modulo", true}};
    const auto copia_app = comune::script_modulo_app(modulo_whatsapp);
    const auto versione_app = copia_app ? comune::leggi_versione_modulo(*copia_app) : std::nullopt;
    return valuta_stato_whatsapp(qui.cartella, qui.home, versione_app);
}

}  // namespace vrk::whatsapp
