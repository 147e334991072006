#include "app/claude/claude.hpp"

#include "app/claude/interno.hpp"
#include "app/comune/fidata.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/impronta.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>

namespace vrk::claude {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t nome_massimo = 80;
constexpr std::string_view titolo_nome = "## Chi sono";
constexpr std::string_view versione_installer = VRK_VERSIONE;

std::atomic<unsigned> g_temporanei{0};

// A new file in place of `destinazione` (a link there is replaced, never followed): written as
// a temporary sibling and renamed over it.
Esito<> sostituisci_con_copia(const std::string& sorgente, const std::string& destinazione) {
    const auto temporaneo = destinazione + "." + std::to_string(::getpid()) + "." +
                            std::to_string(g_temporanei.fetch_add(1)) + ".tmp";
    std::error_code ec;
    fs::copy_file(interno::percorso_fs(sorgente), interno::percorso_fs(temporaneo),
                  fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(interno::percorso_fs(temporaneo), interno::percorso_fs(destinazione), ec);
    if (ec) {
        std::error_code ignorato;
        fs::remove(interno::percorso_fs(temporaneo), ignorato);
        return std::unexpected(Errore::da_codice("copia", ec));
    }
    return {};
}

Esito<> scrivi_diretto(const std::string& percorso, std::string_view contenuto) {
    auto fd = disco::crea_o_svuota(percorso, 0644);
    if (!fd) return errore(TipoErrore::Sistema, interno::testo_errno(fd.error().codice), fd.error().codice);
    if (auto scritto = scrivi_tutto(fd->get(), contenuto); !scritto)
        return errore(TipoErrore::Sistema, interno::testo_errno(scritto.error().codice), scritto.error().codice);
    return {};
}

// The map file with the name section in front, unless it already has one or cannot be read.
Esito<std::optional<std::string>> personalizza_mappa(const std::string& cartella, std::string_view nome) {
    const auto mappa = percorsi::unisci_percorso(cartella, {"CLAUDE.md"});
    const auto vecchio = interno::leggi_file(mappa);
    if (!vecchio || vecchio->find(titolo_nome) != std::string::npos) return std::optional<std::string>();
    const std::string nuovo = std::string(titolo_nome) + "\nMi chiamo " + nome_per_mappa(nome) +
                              ". Il Velandrino risponde e firma a nome mio. Niente esce senza il mio ok.\n\n" + *vecchio;
    const auto temporaneo = mappa + ".tmp";
    PROVA(scrivi_diretto(temporaneo, nuovo));
    // Over the old map on Windows too, where the C runtime's rename refuses to replace a file.
    std::error_code ec;
    fs::rename(interno::percorso_fs(temporaneo), interno::percorso_fs(mappa), ec);
    if (ec) {
        const int numero = ec.value();
        fs::remove(interno::percorso_fs(temporaneo), ec);
        return errore(TipoErrore::Sistema, interno::testo_errno(numero), numero);
    }
    return std::optional<std::string>(std::string(tr("Mappa personalizzata con il tuo nome.", "Your map now has your name.")));
}

// The Kit client of the folder: copied when missing, replaced when it is not the application's
// own (outside dry-run mode, where a test's client is left alone). The line for the report.
Esito<std::optional<std::string>> metti_client(const std::string& cartella) {
    const auto client = percorsi::unisci_percorso(cartella, {"kit.mjs"});
    std::error_code ec;
    const bool presente = fs::exists(fs::symlink_status(interno::percorso_fs(client), ec));
    if (presente && e_a_secco()) return std::optional<std::string>();
    PROVA_ASSEGNA(ufficiale, percorso_client_kit());
    if (presente) {
        const auto testo_client = interno::leggi_file(client);
        const auto testo_ufficiale = interno::leggi_file(ufficiale);
        if (testo_client && testo_ufficiale && client_ufficiale(*testo_client, *testo_ufficiale))
            return std::optional<std::string>();
    }
    if (auto copiato = sostituisci_con_copia(ufficiale, client); !copiato)
        return errore(TipoErrore::Sistema, "client kit.mjs: " + copiato.error().messaggio, copiato.error().codice);
    return std::optional<std::string>(presente ? std::string(tr("Client del Kit VRK77 sostituito con quello ufficiale.",
                                                                "VRK77 Kit client replaced with the official one."))
                                               : std::string(tr("Client del Kit VRK77 copiato.", "VRK77 Kit client copied.")));
}

Esito<> scrivi_installazione(const std::string& cartella, std::string_view nome, std::string_view telegram) {
    const auto kit = percorsi::unisci_percorso(cartella, {".kit"});
    std::error_code ec;
    fs::create_directories(interno::percorso_fs(kit), ec);
    if (ec) return std::unexpected(Errore::da_codice("mkdir", ec));
    const json record = {
        {"a_secco", e_a_secco()},
        {"installato_il", tempo::adesso_locale(tempo::Formato::ConFuso)},
        {"nome", nome},
        {"telegram", telegram},
        {"versione_installer", versione_installer},
    };
    return scrivi_diretto(percorsi::unisci_percorso(kit, {"installer.json"}), testo_json(record, 2));
}

Esito<std::string> cartella_starter() {
    if (auto prova = comune::variabile_di_prova_piena("VRK_STARTER_DIR")) return std::move(*prova);
    return comune::percorso_risorsa("resources/starter");
}

std::string riga_starter(const ContaStarter& conta) {
    std::string riga = "\t" + std::string(tr("Starter: ", "Starter: ")) + std::to_string(conta.copiati) +
                       std::string(tr(" file copiati", " files copied"));
    if (conta.presenti > 0)
        riga += ", " + std::to_string(conta.presenti) +
                std::string(tr(" già presenti lasciati com'erano", " already there, left as they were"));
    return riga;
}

}  // namespace

std::string nome_per_mappa(std::string_view nome) {
    // Markup and line breaks would let a name add lines, headings or links to the map that Claude
    // reads as the customer's own instructions.
    constexpr std::string_view segni = "\\`*_{}[]<>#|~";
    std::string pulito;
    for (std::size_t pos = 0; pos < nome.size();) {
        const auto c = testo::leggi_carattere(nome, pos);
        if (!c) continue;
        const bool controllo = *c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || *c == 0x2028 || *c == 0x2029;
        const bool segno = *c < 0x80 && segni.find(static_cast<char>(*c)) != std::string_view::npos;
        if (controllo || segno || testo::e_spazio(*c)) {
            if (!pulito.empty() && pulito.back() != ' ') pulito += ' ';
            continue;
        }
        testo::aggiungi_carattere(pulito, *c);
    }
    return std::string(testo::taglia(pulito));
}

bool client_ufficiale(std::string_view testo_client, std::string_view testo_ufficiale) {
    const auto a = impronta::sha256(testo_client), b = impronta::sha256(testo_ufficiale);
    return a && b && *a == *b;
}

Esito<> copia_starter(const std::string& sorgente, const std::string& destinazione, bool in_cima, ContaStarter& conta) {
    const auto non_copiati = [](const std::error_code& e, const std::string& dove) {
        return std::unexpected(Errore::nel_fare(tr("a copiare i file di partenza del Kit", "copy the Kit’s starter files"), e,
                                                "copia_starter " + dove));
    };
    std::error_code ec;
    fs::directory_iterator voce(interno::percorso_fs(sorgente), ec), fine;
    if (ec) return non_copiati(ec, sorgente);
    for (; voce != fine; voce.increment(ec)) {
        const auto nome = percorsi::testo_fs(voce->path().filename());
        if (nome == ".DS_Store" || (in_cima && nome == "kit.mjs")) continue;
        const auto da = percorsi::testo_fs(voce->path());
        const auto a = percorsi::unisci_percorso(destinazione, {nome});
        std::error_code e;
        if (fs::is_directory(voce->path(), e)) {
            fs::create_directories(interno::percorso_fs(a), e);
            if (e) return non_copiati(e, a);
            PROVA(copia_starter(da, a, false, conta));
            continue;
        }
        if (fs::exists(fs::symlink_status(interno::percorso_fs(a), e))) {
            ++conta.presenti;
            continue;
        }
        fs::copy_file(voce->path(), interno::percorso_fs(a), e);
        if (e) return non_copiati(e, a);
        ++conta.copiati;
    }
    if (ec) return non_copiati(ec, sorgente);
    return {};
}

Esito<json> prepara_cartella(std::string cartella, std::string nome, std::string telegram) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(accettata, interno::cartella_accettata(cartella));
    const auto nome_pulito = std::string(testo::taglia(nome));
    if (nome_pulito.empty() || nome_pulito.size() > nome_massimo || nome_per_mappa(nome_pulito).empty())
        return errore(TipoErrore::Argomenti, std::string(tr("Nome mancante.", "Your name is missing.")));

    std::error_code ec;
    fs::create_directories(interno::percorso_fs(accettata), ec);
    if (ec)
        return std::unexpected(Errore::nel_fare(tr("a creare la cartella del tuo sistema", "create your system’s folder"), ec,
                                                "mkdir " + accettata));
    comune::segna_cartella_fidata(home, accettata);
    std::vector<std::string> righe = {std::string(tr("Cartella pronta: ", "Folder ready: ")) + accettata};

    PROVA_ASSEGNA(starter, cartella_starter());
    ContaStarter conta;
    PROVA(copia_starter(starter, accettata, true, conta));
    righe.push_back(riga_starter(conta));

    PROVA_ASSEGNA(mappa, personalizza_mappa(accettata, nome_pulito));
    if (mappa) righe.push_back(std::move(*mappa));
    PROVA_ASSEGNA(client, metti_client(accettata));
    if (client) righe.push_back(std::move(*client));
    PROVA(scrivi_installazione(accettata, nome_pulito, telegram));
    righe.emplace_back(tr("Impostazioni salvate.", "Settings saved."));

    if (const auto aggiunti = unisci_permessi_claude(accettata); !aggiunti)
        righe.push_back(std::string(tr("Permessi di Claude non aggiornati: ", "Claude permissions not updated: ")) +
                        aggiunti.error().messaggio + ".");
    else if (*aggiunti > 0)
        righe.push_back(std::string(tr("Permessi di Claude per i comandi di sola lettura del Kit: ",
                                       "Claude permissions for the Kit’s read-only commands: ")) +
                        std::to_string(*aggiunti) + std::string(tr(" aggiunti.", " added.")));
    if (e_a_secco()) righe.emplace_back("A SECCO: nessun servizio automatico registrato, nessun accesso.");
    return json(righe);
}

}  // namespace vrk::claude
