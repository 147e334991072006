// Setting folders aside: the work folder and ~/dorvanta renamed in place, the desktop shortcut
// moved into the moved work folder, the state files kept in a dated backup folder, the settings
// file reset to the language alone. A failure leaves everything where it was, or says where it is.
#include "app/ricomincia/ricomincia.hpp"

#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/ricomincia/interno.hpp"
#include "app/scrivania/scrivania.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <array>
#include <filesystem>

namespace vrk::ricomincia {

namespace {

namespace fs = std::filesystem;

constexpr auto file_di_stato = std::to_array<std::string_view>({"chat.json", "collegamenti.json", "ultimo-errore.json", "avvisi.log"});

using interno::cartella_vera;
using interno::e_cartella;
using interno::non_cartella;

std::string con_motivo(std::string_view it, std::string_view en, std::string_view motivo) {
    return testo::sostituisci_tutto(tr(it, en), "{}", motivo);
}

// The run's backup folder, made on first need under a name no earlier run took.
class CartellaBackup {
public:
    CartellaBackup(std::string dati, std::string data) : m_dati(std::move(dati)), m_data(std::move(data)) {}
    std::optional<std::string> prendi() {
        if (m_percorso) return m_percorso;
        const auto primo = percorsi::unisci_percorso(m_dati, {"prima-di-ricominciare-" + m_data});
        auto candidato = primo;
        for (int contatore = 2; interno::esiste(candidato); ++contatore)
            candidato = primo + "-" + std::to_string(contatore);
        // The state files hold the customer's chats and links: the folder is theirs alone.
        if (!privato::crea_cartella_privata(candidato)) return std::nullopt;
        m_percorso = candidato;
        return m_percorso;
    }

private:
    std::string m_dati, m_data;
    std::optional<std::string> m_percorso;
};

json risultato(const std::vector<CartellaSpostata>& spostate, std::string_view home, bool scrivania, int stato_app) {
    json elenco = json::array();
    for (const auto& s : spostate) elenco.push_back({{"da", mostra_percorso(s.da, home)}, {"a", mostra_percorso(s.a, home)}});
    const auto messaggio =
        spostate.empty()
            ? tr("Fatto: non c'erano cartelle da spostare. L'app riparte dal passo 1.",
                 "Done: there were no folders to move. The app starts again from step 1.")
            : tr("Fatto: si riparte da capo. Le cartelle di prima sono al sicuro, con un nome nuovo.",
                 "Done: we’re starting over. Your previous folders are safe, under a new name.");
    return {{"ok", true},      {"spostate", std::move(elenco)}, {"servizi", 0},
            {"scrivania", scrivania}, {"stato_app", stato_app}, {"messaggio", messaggio}};
}

std::string elenco_spostate(const std::vector<CartellaSpostata>& spostate, std::string_view home) {
    std::vector<std::string> voci;
    for (const auto& s : spostate) voci.push_back(mostra_percorso(s.a, home));
    return testo::unisci(voci, ", ");
}

bool sposta_collegamento(const std::vector<CartellaSpostata>& spostate, const Ingressi& in) {
    if (spostate.empty() || !in.cartella || percorsi::componenti_percorso(spostate.front().da) != percorsi::componenti_percorso(*in.cartella))
        return false;
    const auto collegamento = cerca_collegamento_scrivania(spostate.front().a);
    if (!collegamento) return false;
    auto nome = percorsi::testo_fs(percorsi::percorso_fs(*collegamento).filename());
    if (nome.empty()) nome = std::string(scrivania::nome_collegamento);
    // A desktop on another file system refuses the move: the shortcut then stays where it was.
    return rinomina_senza_sostituire(*collegamento, percorsi::unisci_percorso(spostate.front().a, {nome})) == 0;
}

int sposta_file_di_stato(const Ingressi& in, CartellaBackup& backup) {
    int spostati = 0;
    for (auto nome : file_di_stato) {
        const auto file = percorsi::unisci_percorso(in.cartella_dati, {nome});
        if (!non_cartella(file)) continue;
        const auto destinazione = backup.prendi();
        if (!destinazione) continue;
        if (rinomina_senza_sostituire(file, percorsi::unisci_percorso(*destinazione, {nome})) == 0) ++spostati;
    }
    return spostati;
}

json solo_lingua(const json& vecchio) {
    const json* lingua = membro(vecchio, "lingua");
    if (!lingua || !lingua->is_string()) return json::object();
    const auto codice = testo::taglia(lingua->get_ref<const std::string&>());
    if (codice != "it" && codice != "en") return json::object();
    return {{"lingua", codice}};
}

// A rename that failed: the customer's sentence, and the system's words for the technical log.
std::unexpected<Errore> non_spostata(std::string messaggio, int numero) {
    return std::unexpected(Errore{TipoErrore::Sistema, std::move(messaggio), numero, dettaglio_errore(numero)});
}

}  // namespace

Esito<json> sposta_da_parte(const Ingressi& in) {
    std::vector<CartellaSpostata> spostate;
    if (in.cartella && cartella_vera(*in.cartella)) {
        const auto nuovo = nome_libero(*in.cartella, in.data);
        if (const int numero = rinomina_con_attesa(*in.cartella, nuovo, in.attesa, in.rinomina); numero != 0)
            return non_spostata(
                con_motivo("Non riesco a spostare la cartella del tuo sistema ({}). Chiudi le finestre del Finder che la mostrano e riprova: non è cambiato niente.",
                           "I couldn’t move your system’s folder ({}). Close the Finder windows that show it and try again: nothing has changed.",
                           descrizione_errore(numero)),
                numero);
        spostate.push_back({*in.cartella, nuovo});
    }

    const auto dorvanta = percorsi::unisci_percorso(in.home, {"dorvanta"});
    if (e_cartella(dorvanta)) {
        const auto nuovo = nome_libero(dorvanta, in.data);
        if (const int numero = rinomina_con_attesa(dorvanta, nuovo, in.attesa, in.rinomina); numero != 0) {
            const auto motivo = descrizione_errore(numero);
            if (spostate.empty() || in.rinomina(spostate.front().a, spostate.front().da) == 0)
                return non_spostata(
                    con_motivo("Non riesco a spostare la cartella ~/dorvanta ({}). Non è cambiato niente: riprova.",
                               "I couldn’t move the ~/dorvanta folder ({}). Nothing has changed: try again.", motivo),
                    numero);
            // The work folder could not go back: the customer must hear where it is now.
            return non_spostata(
                con_motivo("Non riesco a spostare la cartella ~/dorvanta ({}). La cartella del tuo sistema è rimasta al sicuro con il nome nuovo ",
                           "I couldn’t move the ~/dorvanta folder ({}). Your system’s folder is safe under its new name ", motivo) +
                    mostra_percorso(spostate.front().a, in.home) + std::string(tr(": riprova.", ": try again.")),
                numero);
        }
        spostate.push_back({dorvanta, nuovo});
    }

    // This system has no per-user launch agents: the services script removes its services.
    const bool scrivania_spostata = sposta_collegamento(spostate, in);
    CartellaBackup backup(in.cartella_dati, in.data);
    int stato_app = sposta_file_di_stato(in, backup);

    if (in.file_impostazioni && non_cartella(*in.file_impostazioni)) {
        // Under the settings' own lock, so that a setting saved meanwhile is neither kept nor lost
        // halfway: the backup and the reset see the same file.
        auto scritto = comune::modifica_impostazioni(*in.file_impostazioni, [&](json& impostazioni) {
            if (const auto destinazione = backup.prendi()) {
                std::error_code ignorato;
                fs::copy_file(percorsi::percorso_fs(*in.file_impostazioni), percorsi::percorso_fs(percorsi::unisci_percorso(*destinazione, {"app.json"})), ignorato);
                ++stato_app;
            }
            impostazioni = solo_lingua(impostazioni);
        });
        if (!scritto) {
            auto e = std::move(scritto).error();
            // The folders stay where they went; the customer hears where.
            if (!spostate.empty())
                e.messaggio += std::string(tr(" Le cartelle di prima sono già al sicuro con un nome nuovo: ",
                                              " Your previous folders are already safe under a new name: ")) +
                               elenco_spostate(spostate, in.home) + ".";
            return std::unexpected(std::move(e));
        }
    }
    return risultato(spostate, in.home, scrivania_spostata, stato_app);
}

}  // namespace vrk::ricomincia
