// The question sheets that the Kit leaves for a piece of the system, and the customer's answers,
// saved beside them as JSON for the Kit and as Markdown for Claude. A sheet stays small and free of
// secrets: ten questions, answers of 2000 characters, and no question that asks for a password.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include "app/comune/file.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <array>
#include <filesystem>

namespace vrk::pannello::interno {

namespace {

constexpr std::size_t massime_domande = 10;
constexpr std::size_t massimo_titolo = 120;
constexpr std::size_t massimo_domanda = 300;
constexpr std::size_t massimo_risposta = 2000;
constexpr std::size_t massimo_id = 20;
// The Kit's sheets are a few kilobytes; a larger file is not one of them.
constexpr std::size_t massimo_file_domande = 1 << 20;

constexpr auto parole_segrete = std::to_array<std::string_view>(
    {"password", "parola d'ordine", "parola chiave", "pin", "codice segreto", "otp", "credenziali"});

constexpr Testo domanda_accesso{
    "Come entri nel portale? Per esempio con email e password, con SPID o con un codice via SMS. La password non scriverla: la scrivi solo tu, nel browser, quando serve.",
    "How do you sign in to the portal? For example with email and password, with a digital ID or with a code by text message. Don’t write the password: only you type it, in the browser, when needed."};
constexpr Testo pezzo_sconosciuto{"Pezzo sconosciuto.", "Unknown piece."};

bool controllo(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string testo_di(const json* valore) {
    return valore && valore->is_string() ? valore->get<std::string>() : std::string();
}

std::string cartella_pezzo(std::string_view cartella, std::string_view pezzo) {
    return percorsi::unisci_percorso(cartella, {"preparati", pezzo});
}

std::vector<json> domande_da_json(const json& foglio) {
    std::vector<json> domande;
    const json* voci = membro(foglio, "domande");
    if (!voci || !voci->is_array()) return domande;
    for (std::size_t i = 0; i < voci->size() && i < massime_domande; ++i) {
        const json& voce = (*voci)[i];
        const std::string testo = voce.is_string() ? voce.get<std::string>() : testo_di(membro(voce, "testo"));
        // Too short to be a question; its number is used up all the same.
        if (testo::taglia(testo).size() <= 4) continue;
        const std::string id_kit = testo_di(membro(voce, "id"));
        std::string id = id_domanda_valido(id_kit) ? id_kit : "d" + std::to_string(i + 1);
        domande.push_back(crea_domanda(std::move(id), testo, testo_di(membro(voce, "aiuto"))));
    }
    return domande;
}

std::vector<json> domande_da_file_markdown(const std::string& file) {
    const auto testo = comune::leggi_testo(file);
    if (!testo || !testo::utf8_valido(*testo)) return {};
    return domande_da_markdown(*testo);
}

// "**" pairs around a question written in bold.
std::string_view senza_grassetto(std::string_view t) {
    while (t.starts_with("**")) t.remove_prefix(2);
    while (t.ends_with("**")) t.remove_suffix(2);
    return t;
}

}  // namespace

std::string pulisci_campo(std::string_view testo, std::size_t massimo) {
    std::string senza;
    senza.reserve(testo.size());
    for (std::size_t pos = 0; pos < testo.size();) {
        const auto c = testo::leggi_carattere(testo, pos);
        if (c && !controllo(*c)) testo::aggiungi_carattere(senza, *c);
    }
    return std::string(testo::primi_caratteri(testo::taglia(senza), massimo));
}

bool id_domanda_valido(std::string_view id) {
    if (id.empty() || id.size() > massimo_id) return false;
    for (char c : id)
        if (!testo::e_lettera_ascii(c) && !testo::e_cifra(c) && c != '-' && c != '_') return false;
    return true;
}

json crea_domanda(std::string id, std::string_view testo, std::string_view aiuto) {
    const auto minuscolo = unicode::minuscolo(testo);
    for (std::string_view parola : parole_segrete)
        if (minuscolo.find(parola) != std::string::npos)
            return {{"id", std::move(id)}, {"testo", domanda_accesso()}, {"aiuto", ""}, {"accesso", true}};
    return {{"id", std::move(id)},
            {"testo", pulisci_campo(testo, massimo_domanda)},
            {"aiuto", pulisci_campo(aiuto, massimo_domanda)}};
}

std::vector<json> domande_da_markdown(std::string_view testo) {
    std::vector<json> domande;
    for (auto riga : testo::righe(testo)) {
        if (domande.size() >= massime_domande) break;
        riga = testo::taglia(riga);
        while (!riga.empty() && (riga.front() == ' ' || riga.front() == '\t' || riga.front() == '#' ||
                                 riga.front() == '*' || riga.front() == '-'))
            riga.remove_prefix(1);
        std::size_t cifre = 0;
        while (cifre < riga.size() && testo::e_cifra(riga[cifre])) ++cifre;
        if (cifre == 0 || cifre > 2) continue;
        riga.remove_prefix(cifre);
        while (!riga.empty() && (riga.front() == '.' || riga.front() == ')' || riga.front() == ' ' || riga.front() == '\t'))
            riga.remove_prefix(1);
        const auto domanda = testo::taglia(senza_grassetto(testo::taglia(riga)));
        if (!domanda.ends_with('?') || testo::conta_caratteri(domanda) < 8) continue;
        domande.push_back(crea_domanda("d" + std::to_string(domande.size() + 1), domanda, ""));
    }
    return domande;
}

Esito<json> leggi_domande(std::string_view cartella, std::string_view pezzo) {
    const std::string nome[] = {std::string(pezzo)};
    if (pezzo.empty() || !nomi_pezzi_validi(nome)) return errore(TipoErrore::Argomenti, std::string(pezzo_sconosciuto()));
    const auto base = cartella_pezzo(cartella, pezzo);

    std::string titolo;
    std::vector<json> domande;
    if (const auto foglio = comune::leggi_json_piccolo(percorsi::unisci_percorso(base, {"domande.json"}), massimo_file_domande)) {
        titolo = pulisci_campo(testo_di(membro(*foglio, "titolo")), massimo_titolo);
        domande = domande_da_json(*foglio);
    }
    for (std::string_view file : {"scheda.md", "domande.md"}) {
        if (!domande.empty()) break;
        domande = domande_da_file_markdown(percorsi::unisci_percorso(base, {file}));
    }

    json risposte = json::object();
    if (const auto salvate = comune::leggi_json_piccolo(percorsi::unisci_percorso(base, {"risposte.json"}), massimo_file_domande)) {
        const json* membro_risposte = membro(*salvate, "risposte");
        risposte = membro_risposte ? *membro_risposte : json(nullptr);
    }
    const bool trovate = !domande.empty();
    return json{{"pezzo", pezzo}, {"titolo", titolo}, {"domande", domande}, {"risposte", risposte}, {"trovate", trovate}};
}

std::string testo_risposte_md(std::string_view pezzo, std::string_view data_ora,
                              std::span<const std::pair<std::string, std::string>> domande_risposte) {
    std::string md = "# Risposte del cliente: " + std::string(pezzo) + "\n\n";
    md += "Scritte nell'app il " + std::string(testo::primi_caratteri(data_ora, 10)) +
          ". Niente password: l'accesso lo fa il cliente nel browser.\n\n";
    for (const auto& [domanda, risposta] : domande_risposte)
        md += "## " + domanda + "\n" + (risposta.empty() ? std::string("(nessuna risposta)") : risposta) + "\n\n";
    return md;
}

}  // namespace vrk::pannello::interno

namespace vrk::pannello {

using namespace interno;

namespace {

constexpr Testo risposte_non_valide{"Risposte non valide: al massimo 2000 caratteri ciascuna.",
                                    "Invalid answers: 2000 characters at most for each one."};

bool risposte_valide(const std::vector<json>& risposte) {
    if (risposte.size() > massime_domande) return false;
    for (const json& risposta : risposte) {
        if (!id_domanda_valido(testo_di(membro(risposta, "id")))) return false;
        if (testo::conta_caratteri(testo_di(membro(risposta, "testo"))) > massimo_risposta) return false;
    }
    return true;
}

// The answer that the customer gave to a question: the first with its id, on one line.
std::string risposta_per(const std::vector<json>& risposte, std::string_view id) {
    for (const json& risposta : risposte)
        if (testo_di(membro(risposta, "id")) == id) {
            std::string testo = testo_di(membro(risposta, "testo"));
            std::erase(testo, '\r');
            return pulisci_campo(testo, massimo_risposta);
        }
    return {};
}

}  // namespace

Esito<json> domande_leggi(std::string cartella, std::string pezzo) {
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    return leggi_domande(accettata, pezzo);
}

Esito<json> domande_salva(std::string cartella, std::string pezzo, std::vector<json> risposte) {
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    PROVA_ASSEGNA(foglio, leggi_domande(accettata, pezzo));
    const json& domande = foglio["domande"];
    if (domande.empty())
        return errore(TipoErrore::Argomenti,
                      std::string(tr("Non trovo le domande di questo passo.", "I can’t find the questions for this step.")));
    if (!risposte_valide(risposte)) return errore(TipoErrore::Argomenti, std::string(risposte_non_valide()));

    const auto adesso = tempo::adesso_locale(tempo::Formato::ConFuso);
    json per_id = json::object();
    std::vector<std::pair<std::string, std::string>> righe;
    std::size_t date = 0;
    for (const json& domanda : domande) {
        const auto id = domanda["id"].get<std::string>();
        auto risposta = risposta_per(risposte, id);
        if (!risposta.empty()) ++date;
        per_id[id] = risposta;
        righe.emplace_back(domanda["testo"].get<std::string>(), std::move(risposta));
    }

    const auto base = cartella_pezzo(accettata, pezzo);
    std::error_code ec;
    std::filesystem::create_directories(percorsi::percorso_fs(base), ec);
    if (ec) return std::unexpected(Errore::da_codice("mkdir", ec));
    json_ordinato file_json;
    file_json["formato"] = "risposte/1";
    file_json["pezzo"] = pezzo;
    file_json["salvate"] = adesso;
    file_json["risposte"] = json_ordinato::object();
    for (const auto& [id, risposta] : per_id.items()) file_json["risposte"][id] = risposta.get<std::string>();
    // Each file is replaced whole, so the Kit never reads half an answer; a Markdown file that
    // cannot be written leaves the new JSON in place.
    PROVA(privato::scrivi_file_privato(percorsi::unisci_percorso(base, {"risposte.json"}), testo_json(file_json, 2)));
    PROVA(privato::scrivi_file_privato(percorsi::unisci_percorso(base, {"risposte.md"}),
                                       testo_risposte_md(pezzo, adesso, righe)));
    return json{{"ok", true},
                {"date", date},
                {"totale", domande.size()},
                {"file", "preparati/" + pezzo + "/risposte.md"}};
}

}  // namespace vrk::pannello
