// Where Claude Code keeps the media server's registration, the command lines that change it, and
// the hook in the work folder's Claude Code settings.
#include "app/higgsfield/interno.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace vrk::higgsfield {

namespace {

// The member path under an object, each step an object member of that name.
const json* sotto(const json& radice, std::initializer_list<std::string_view> passi) {
    const json* qui = &radice;
    for (const auto passo : passi) {
        qui = membro(*qui, passo);
        if (!qui) return nullptr;
    }
    return qui;
}

bool registrato_in(const json& voci) { return url_higgsfield(sotto(voci, {"mcpServers", "higgsfield", "url"})); }

bool progetto_registrato(const json& progetti, std::string_view chiave) {
    const json* progetto = membro(progetti, chiave);
    return progetto && registrato_in(*progetto);
}

bool registrato_per_cartella(const json& progetti, std::string_view cartella) {
    if (!progetti.is_object()) return false;
    if (progetto_registrato(progetti, cartella)) return true;
    const auto canonico = disco::percorso_reale(std::string(cartella));
    if (canonico && progetto_registrato(progetti, *canonico)) return true;

    std::vector<std::string> candidati;
    const auto aggiungi = [&](std::string_view testo) {
        if (testo.empty()) return;
        candidati.push_back(percorso_con_barre(percorsi::togli_prefisso_esteso(testo)));
    };
    aggiungi(cartella);
    if (canonico) aggiungi(*canonico);
    // The keys in their order; a key that is the folder but holds no entry is passed over.
    for (const auto& [chiave, progetto] : progetti.items()) {
        const auto con_barre = percorso_con_barre(chiave);
        if (std::ranges::find(candidati, con_barre) != candidati.end() && registrato_in(progetto)) return true;
    }
    return false;
}

// The file's bytes; nothing when it does not exist; the system's error otherwise.
Esito<std::optional<std::string>> leggi_se_c_e(const std::string& percorso) {
    // A FIFO in the file's place must not hang the open; only a regular file is read.
    auto fd = disco::apri_lettura(percorso);
    if (!fd) {
        if (fd.error().codice == ENOENT) return std::optional<std::string>{};
        return std::unexpected(std::move(fd).error());
    }
    const auto info = disco::stato_aperto(fd->get());
    if (!info || info->tipo != disco::Tipo::File || info->dimensione > comune::massimo_testo)
        return errore(TipoErrore::Formato,
                      std::string(tr("le impostazioni di Claude nella cartella non sono un file: lasciate com'erano",
                                     "Claude’s settings in the folder aren’t a file: left as they were")));
    PROVA_ASSEGNA(dati, leggi_tutto(fd->get()));
    return std::optional<std::string>(std::move(dati));
}

// The copy of the settings as they were, made once: a copy that exists already is kept.
Esito<> copia_prima(const std::string& copia, std::string_view contenuto) {
    auto fd = disco::crea_nuovo(copia, 0600);
    if (!fd) {
        if (fd.error().codice == EEXIST) return {};
        return std::unexpected(std::move(fd).error());
    }
    return scrivi_tutto(fd->get(), contenuto);
}

std::string_view testo_non_si_leggono() {
    return tr("Le impostazioni di Claude nella cartella non si leggono: lasciate com'erano.",
              "Claude’s settings in the folder can’t be read: left as they were.");
}

}  // namespace

std::string_view parola_ambito(Ambito ambito) noexcept {
    switch (ambito) {
    case Ambito::Utente: return "utente";
    case Ambito::Cartella: return "cartella";
    case Ambito::Progetto: return "progetto";
    }
    return "utente";
}

std::string_view scope_claude(std::optional<Ambito> ambito) noexcept {
    if (ambito == Ambito::Cartella) return "local";
    if (ambito == Ambito::Progetto) return "project";
    return "user";
}

namespace windows {

std::string percorso_con_barre(std::string_view percorso) {
    std::string uscita(percorso);
    for (char& c : uscita)
        if (c == '\\') c = '/';
    while (!uscita.empty() && uscita.back() == '/') uscita.pop_back();
    return uscita;
}

}  // namespace windows

namespace posix {

std::string percorso_con_barre(std::string_view percorso) {
    while (!percorso.empty() && percorso.back() == '/') percorso.remove_suffix(1);
    return std::string(percorso);
}

}  // namespace posix

bool url_higgsfield(const json* url) {
    if (!url || !url->is_string()) return false;
    std::string_view testo = url->get_ref<const std::string&>();
    while (testo.ends_with('/')) testo.remove_suffix(1);
    return testo == endpoint_mcp;
}

std::optional<Ambito> ambito_higgsfield(std::string_view home, std::string_view cartella) {
    const json claude = comune::leggi_json(percorsi::unisci_percorso(home, {".claude.json"}));
    if (registrato_in(claude)) return Ambito::Utente;
    if (const json* progetti = membro(claude, "projects"); progetti && registrato_per_cartella(*progetti, cartella))
        return Ambito::Cartella;
    if (registrato_in(comune::leggi_json(percorsi::unisci_percorso(cartella, {".mcp.json"})))) return Ambito::Progetto;
    return std::nullopt;
}

std::string claude_non_trovato() {
    return parole::del_computer(tr("Claude non si trova sul Mac.", "Claude isn’t on this Mac."));
}

Esito<processo::DescrizioneComando> comando_claude_mcp(std::string_view cartella, std::string_view home,
                                                       std::vector<std::string> argomenti) {
    const auto claude = comune::trova_claude(home);
    if (!claude) return errore(TipoErrore::Avvio, claude_non_trovato());
    processo::DescrizioneComando comando{
        .programma = *claude,
        .argomenti = std::move(argomenti),
        .cartella_lavoro = std::string(cartella),
    };
    comune::ambiente_claude_code(comando, home, *claude);
    return comando;
}

json voce_gancio() {
    return {{"matcher", matcher_gancio},
            {"hooks", json::array({{{"type", "command"}, {"timeout", 10}, {"command", comando_gancio}}})}};
}

bool gancio_presente(const json& voci) {
    if (!voci.is_array()) return false;
    for (const auto& voce : voci) {
        const json* matcher = membro(voce, "matcher");
        const json* interni = membro(voce, "hooks");
        if (!matcher || *matcher != matcher_gancio || !interni || !interni->is_array()) continue;
        for (const auto& interno : *interni) {
            const json* comando = membro(interno, "command");
            if (comando && *comando == comando_gancio) return true;
        }
    }
    return false;
}

Esito<> crea_cartelle(const std::string& percorso) {
    std::error_code ec;
    std::filesystem::create_directories(percorsi::percorso_fs(percorso), ec);
    if (ec) return std::unexpected(Errore::da_codice("mkdir", ec));
    return {};
}

Esito<Gancio> metti_gancio_higgsfield(std::string_view cartella) {
    const auto cartella_claude = percorsi::unisci_percorso(cartella, {".claude"});
    const auto percorso = percorsi::unisci_percorso(cartella_claude, {"settings.json"});
    PROVA_ASSEGNA(letto, leggi_se_c_e(percorso));
    auto impostazioni = letto ? analizza_json(*letto) : std::optional<json>(json::object());
    if (!impostazioni || !impostazioni->is_object()) return errore(TipoErrore::Formato, std::string(testo_non_si_leggono()));

    json& ganci = (*impostazioni)["hooks"];
    if (const json* prima = membro(ganci, "PreToolUse"); prima && gancio_presente(*prima)) return Gancio::GiaPresente;
    if (ganci.is_null()) ganci = json::object();
    // Nothing is written over a shape this merge does not know.
    const auto forma_sconosciuta = [] {
        return errore(TipoErrore::Formato,
                      std::string(tr("Nelle impostazioni di Claude della cartella i controlli prima degli strumenti hanno una "
                                     "forma che non conosco: le lascio com'erano.",
                                     "In the folder’s Claude settings, the checks before tools have a shape I don’t know: "
                                     "I’m leaving them as they were.")));
    };
    if (!ganci.is_object()) return forma_sconosciuta();
    json& elenco = ganci["PreToolUse"];
    if (elenco.is_null()) elenco = json::array();
    if (!elenco.is_array()) return forma_sconosciuta();
    elenco.push_back(voce_gancio());

    PROVA(crea_cartelle(cartella_claude));
    // The copy holds exactly the bytes that were read, so nothing can change in between.
    if (letto && disco::e_file_vero(percorso))
        PROVA(copia_prima(percorsi::unisci_percorso(cartella_claude, {"settings.json.prima-higgsfield"}), *letto));
    PROVA(privato::scrivi_file_privato(percorso, testo_json(*impostazioni, 2) + "\n",
                                       percorsi::unisci_percorso(cartella_claude, {".settings.json.app-tmp"})));
    return Gancio::Scritto;
}

}  // namespace vrk::higgsfield
