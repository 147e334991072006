// The release manifest: where it is, what a valid one holds, and the check that decides whether
// a newer version can be installed here.
#include "app/aggiornamento/interno.hpp"

#include "app/comune/impostazioni.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>

namespace vrk::aggiornamento {

namespace {

constexpr std::uint64_t giorno = 86400;
constexpr std::uint64_t byte_minimi = 1000;
constexpr std::uint64_t byte_massimi = 104857600;
constexpr std::size_t massimo_url = 300;
constexpr std::size_t note_massime = 8;
constexpr std::size_t caratteri_nota = 300;
constexpr std::size_t caratteri_data = 10;
// curl stops itself after 8 seconds; the margin covers its start and its end.
constexpr std::uint64_t secondi_manifesto = 15;
constexpr std::string_view windows_minimo = "10.0.17763";

constexpr auto prefissi_di_prova = std::to_array<std::string_view>({"http://127.0.0.1:", "http://localhost:"});
// curl's exit codes of a network that is not there: proxy or host not resolved, no connection,
// time-out, TLS handshake, empty reply, send or receive failure, server certificate.
constexpr auto codici_offline = std::to_array<int>({5, 6, 7, 28, 35, 52, 55, 56, 60});

std::string base_di(std::string_view indirizzo) {
    return std::string(indirizzo.substr(0, indirizzo.rfind('/') + 1));
}

bool e_controllo(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Whether the text holds white space or a control character (a byte that is not UTF-8 counts).
bool spazi_o_controlli(std::string_view t) {
    for (std::size_t pos = 0; pos < t.size();) {
        const auto c = testo::leggi_carattere(t, pos);
        if (!c || testo::e_spazio(*c) || e_controllo(*c)) return true;
    }
    return false;
}

const json* membro_testo(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_string() ? valore : nullptr;
}

bool url_ammesso(const json* url, std::string_view base) {
    if (!url) return false;
    const auto& t = url->get_ref<const std::string&>();
    return t.size() <= massimo_url && t.starts_with(base) && t.find("..") == std::string::npos &&
           t.find('@') == std::string::npos && !spazi_o_controlli(t);
}

std::optional<std::string> sha256_ammesso(const json* valore) {
    std::string sha = valore ? testo::minuscolo_ascii(valore->get_ref<const std::string&>()) : std::string();
    const bool esadecimale = std::all_of(sha.begin(), sha.end(), [](char c) { return testo::e_cifra(c) || (c >= 'a' && c <= 'f'); });
    if (sha.size() != 64 || !esadecimale) return std::nullopt;
    return sha;
}

// A release note without control characters, trimmed and cut to 300 characters.
std::string pulisci_nota(std::string_view t) {
    std::string senza;
    for (std::size_t pos = 0; pos < t.size();) {
        const auto inizio = pos;
        const auto c = testo::leggi_carattere(t, pos);
        if (c && !e_controllo(*c)) senza.append(t.substr(inizio, pos - inizio));
    }
    return std::string(testo::primi_caratteri(testo::taglia(senza), caratteri_nota));
}

// The notes of one language; nothing when they are not a list of texts.
std::optional<std::vector<std::string>> leggi_note(const json& note, std::string_view lingua) {
    std::vector<std::string> testi;
    const json* lista = membro(note, lingua);
    if (!lista || lista->is_null()) return testi;
    if (!lista->is_array()) return std::nullopt;
    // Only the first eight count; whatever follows them is never looked at.
    const auto quante = std::min(lista->size(), note_massime);
    for (std::size_t i = 0; i < quante; ++i) {
        if (!(*lista)[i].is_string()) return std::nullopt;
        auto nota = pulisci_nota((*lista)[i].get_ref<const std::string&>());
        if (!nota.empty()) testi.push_back(std::move(nota));
    }
    return testi;
}

std::string leggi_data(const json* data) {
    std::string uscita;
    if (!data) return uscita;
    for (char c : data->get_ref<const std::string&>())
        if ((testo::e_cifra(c) || c == '-') && uscita.size() < caratteri_data) uscita += c;
    return uscita;
}

std::string riga_registro(std::string_view attuale, std::string_view coda, bool di_prova) {
    std::string riga = "controllo";
    riga += punto;
    riga += attuale;
    riga += coda;
    if (di_prova) riga.append(punto).append("server di prova");
    return riga;
}

}  // namespace

bool indirizzo_di_prova_ammesso(std::string_view valore) {
    const auto prefisso = std::find_if(prefissi_di_prova.begin(), prefissi_di_prova.end(),
                                       [&](std::string_view p) { return valore.starts_with(p); });
    if (prefisso == prefissi_di_prova.end()) return false;
    const auto dopo = valore.substr(prefisso->size());
    const auto barra = dopo.find('/');
    if (barra == std::string_view::npos || barra == 0) return false;
    const auto porta = dopo.substr(0, barra);
    if (!std::all_of(porta.begin(), porta.end(), testo::e_cifra)) return false;
    return valore.find("..") == std::string_view::npos && !spazi_o_controlli(valore);
}

Indirizzi indirizzi_aggiornamento() {
    if (e_a_secco())
        if (const auto prova = variabile_di_prova("VRK77_AGGIORNA_URL"); prova && indirizzo_di_prova_ammesso(*prova))
            return {*prova, base_di(*prova), true};
    return {std::string(indirizzo_manifesto_predefinito), base_di(indirizzo_manifesto_predefinito), false};
}

std::variant<Rilascio, std::string> valida_manifesto(std::string_view testo_manifesto, std::string_view base) {
    const auto valore = analizza_json(testo_manifesto);
    if (!valore) return "json non valido";
    const json* schema = membro(*valore, "schema");
    if (!schema || !schema->is_number_unsigned() || schema->get<std::uint64_t>() != 1) return "schema non previsto";
    const json* app = membro_testo(*valore, "app");
    if (!app || *app != comune::identificativo_app) return "app diversa";
    const json* windows = membro(*valore, "windows");
    if (!windows || !windows->is_object()) return "niente windows";

    Rilascio r;
    const json* versione = membro_testo(*windows, "versione");
    if (!versione || !versione_rigorosa(versione->get_ref<const std::string&>())) return "versione non valida";
    r.versione = versione->get<std::string>();
    const json* url = membro_testo(*windows, "url");
    if (!url_ammesso(url, base)) return "indirizzo dell'installer non permesso";
    r.url = url->get<std::string>();
    const json* byte = membro(*windows, "byte");
    if (!byte || !byte->is_number_unsigned() || byte->get<std::uint64_t>() < byte_minimi ||
        byte->get<std::uint64_t>() > byte_massimi)
        return "dimensione non valida";
    r.byte = byte->get<std::uint64_t>();
    auto sha = sha256_ammesso(membro_testo(*windows, "sha256"));
    if (!sha) return "sha256 non valido";
    r.sha256 = std::move(*sha);
    const json* firmatario = membro_testo(*windows, "firmatario");
    if (!firmatario || *firmatario != nome_editore) return "firmatario non previsto";
    if (const json* minimo = membro(*windows, "minimo_windows"); minimo && !minimo->is_null()) {
        if (!minimo->is_string()) return "Windows minimo non valido";
        r.minimo_windows = std::string(testo::taglia(minimo->get_ref<const std::string&>()));
        if (!r.minimo_windows.empty() && !leggi_versione(r.minimo_windows)) return "Windows minimo non valido";
    }
    const json* note = membro(*windows, "note");
    if (!note || !note->is_object()) note = membro(*valore, "note");
    const json vuote = json::object();
    if (!note || !note->is_object()) note = &vuote;
    auto note_it = leggi_note(*note, "it");
    auto note_en = note_it ? leggi_note(*note, "en") : std::nullopt;
    if (!note_it || !note_en) return "note non valide";
    r.note_it = std::move(*note_it);
    r.note_en = std::move(*note_en);
    r.data = leggi_data(membro_testo(*windows, "data"));
    return r;
}

namespace windows {

std::optional<std::string> versione_windows(std::optional<std::string_view> build, std::optional<std::uint32_t> maggiore,
                                            std::optional<std::uint32_t> minore) {
    // The registry value is read into 32 UTF-16 units, its final NUL included.
    if (!build || build->size() > 31) return std::nullopt;
    auto numero = *build;
    while (!numero.empty() && numero.back() == '\0') numero.remove_suffix(1);
    numero = testo::taglia(numero);
    if (numero.empty() || !std::all_of(numero.begin(), numero.end(), testo::e_cifra)) return std::nullopt;
    return std::to_string(maggiore.value_or(10)) + "." + std::to_string(minore.value_or(0)) + "." + std::string(numero);
}

}  // namespace windows

Decisione decidi(const Rilascio& rilascio, std::string_view attuale, const std::optional<std::string>& windows) {
    const auto confronto = confronta_versioni(rilascio.versione, attuale);
    if (confronto == Confronto::NonConfrontabili) return {"errore", "versione non confrontabile"};
    if (confronto != Confronto::Maggiore) return {"aggiornato", {}};
    // A Windows version that cannot be compared with the limit does not block.
    const auto troppo_vecchio = [&](std::string_view limite) {
        return windows && confronta_versioni(*windows, limite) == Confronto::Minore;
    };
    if (troppo_vecchio(windows_minimo) || (!rilascio.minimo_windows.empty() && troppo_vecchio(rilascio.minimo_windows)))
        return {"non-compatibile", {}};
    return {"disponibile", {}};
}

std::string_view esito_curl(int codice) {
    if (std::find(codici_offline.begin(), codici_offline.end(), codice) != codici_offline.end()) return "offline";
    return "errore";
}

EsitoControllo controlla_aggiornamento() {
    const auto indirizzi = indirizzi_aggiornamento();
    const auto attuale = versione_attuale();
    if (e_a_secco() && !indirizzi.di_prova) return {"spento", std::nullopt};

    auto comando = comando_curl_aggiornamento(indirizzi.manifesto);
    for (std::string_view a : {"--connect-timeout", "4", "--max-time", "8", "--max-filesize", "65536", "-H",
                               "Cache-Control: no-cache"})
        comando.argomenti.emplace_back(a);
    comando.argomenti.push_back(indirizzi.manifesto);
    const auto fine = [&](std::string esito, std::string coda, std::optional<Rilascio> rilascio = std::nullopt) {
        scrivi_registro_aggiornamenti(riga_registro(attuale, coda, indirizzi.di_prova));
        return EsitoControllo{std::move(esito), std::move(rilascio)};
    };

    const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_manifesto);
    if (!uscita) return fine("errore", std::string(punto) + "versione.json non letto (" + uscita.error().messaggio + ")");
    const auto codice = static_cast<std::int32_t>(uscita->codice);
    if (codice != 0) {
        const auto esito = codice < 0 || codice > 60 ? std::string_view("errore") : esito_curl(codice);
        const auto motivo = "curl " + std::to_string(codice);
        if (esito == "offline") return fine("offline", std::string(punto) + "offline (" + motivo + ")");
        return fine("errore", std::string(punto) + "versione.json non letto (" + motivo + ")");
    }

    auto validato = valida_manifesto(uscita->uscita, indirizzi.base);
    if (const auto* rifiuto = std::get_if<std::string>(&validato)) {
        if (*rifiuto == "niente windows") return {"su-windows", std::nullopt};
        return fine("errore", std::string(punto) + "versione.json non valido (" + *rifiuto + ")");
    }
    auto rilascio = std::get<Rilascio>(std::move(validato));
    const auto decisione = decidi(rilascio, attuale, versione_di_questo_windows());
    std::string coda(punto);
    if (decisione.esito == "errore") return fine("errore", coda + "versione.json non valido (" + decisione.motivo + ")");
    if (decisione.esito == "aggiornato")
        coda += "aggiornata (pubblicata " + rilascio.versione + ")";
    else if (decisione.esito == "disponibile")
        coda += "disponibile " + rilascio.versione;
    else
        coda += rilascio.versione + " vuole Windows " + rilascio.minimo_windows;
    return fine(decisione.esito, std::move(coda), std::move(rilascio));
}

Esito<json> aggiornamento_stato(Aggiornamento& aggiornamento, std::optional<bool> forza_scelta) {
    const bool forza = forza_scelta.value_or(false);
    bool controlla = false;
    {
        auto stato = aggiornamento.stato->blocca();
        if (!stato->controllo_in_corso && !stato->installazione_in_corso) {
            const auto adesso = secondi_adesso();
            // A clock set back counts as no time passed.
            const auto passati = stato->controllato && adesso > *stato->controllato ? adesso - *stato->controllato : 0;
            controlla = !stato->controllato || forza || passati >= giorno;
        }
        if (controlla) stato->controllo_in_corso = true;
    }
    if (controlla) {
        // The flag must come down whatever happens inside the check.
        std::optional<EsitoControllo> esito;
        struct Riponi {
            Aggiornamento& a;
            std::optional<EsitoControllo>& e;
            ~Riponi() {
                auto stato = a.stato->blocca();
                stato->controllo_in_corso = false;
                stato->controllato = secondi_adesso();
                stato->esito = e ? e->esito : "errore";
                stato->rilascio = e ? e->rilascio : std::nullopt;
            }
        } riponi{aggiornamento, esito};
        esito = controlla_aggiornamento();
    }

    json risposta;
    {
        const auto stato = aggiornamento.stato->blocca();
        risposta["esito"] = stato->esito.empty() ? std::string("mai") : stato->esito;
        risposta["controllato"] = stato->controllato ? json(*stato->controllato) : json(nullptr);
        risposta["rilascio"] = stato->rilascio ? in_json(*stato->rilascio) : json(nullptr);
        risposta["fase"] = in_json(stato->fase);
        const bool ferma = std::holds_alternative<fase::Ferma>(stato->fase) || std::holds_alternative<fase::Errore>(stato->fase);
        // A newer release is installed here where the application installs it, else by the
        // customer outside it: on this system "manuale", as the banner tells it.
        const bool disponibile = stato->esito == "disponibile" && ferma;
        risposta["dove"] = !disponibile ? "" : si_installa_da_qui() ? "qui" : "manuale";
        risposta["motivo_manuale"] = disponibile && !si_installa_da_qui() ? json("sistema") : json(nullptr);
    }
    const auto attuale = versione_attuale();
    const json file = leggi_stato_file();
    risposta["attuale"] = attuale;
    risposta["adesso"] = secondi_adesso();
    const json* rimandata = membro(file, "rimandata");
    risposta["rimandata"] = rimandata ? *rimandata : json(nullptr);
    risposta["appena_aggiornata"] = nullptr;
    if (const json* installata = membro(file, "installata"); installata && installata->is_object()) {
        const json* versione = membro_testo(*installata, "versione");
        const json* annunciata = membro(*installata, "annunciata");
        if (versione && *versione == attuale && !(annunciata && *annunciata == true)) {
            const json* da = membro(*installata, "da");
            risposta["appena_aggiornata"] = {{"a", *versione}, {"da", da ? *da : json(nullptr)}};
        }
    }
    return risposta;
}

}  // namespace vrk::aggiornamento
