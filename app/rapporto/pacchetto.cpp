// The report's preview, and its package: the entries written as text files, zipped into the
// work folder's "rapporti", and a mail draft to the support address with the zip shown.
#include "app/rapporto/rapporto.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <array>
#include <chrono>
#include <filesystem>

namespace vrk::rapporto {

namespace {

namespace fs = std::filesystem;

// bsdtar packs a handful of small files; past this something is stuck.
constexpr std::uint64_t secondi_zip = 120;

constexpr auto parole_escluse = std::to_array<std::string_view>({"config.env", "segreti", "chat.json", "token", "credential"});

using percorsi::percorso_fs;
using percorsi::testo_fs;

// The archiver that writes zips: bsdtar here, the system's own tar.exe on Windows.
std::string archiviatore_zip() {
#ifdef _WIN32
    return percorsi::unisci_percorso(percorsi::cerca_cartelle_programmi().systemroot,
                                     {"System32", "tar.exe"});
#else
    return "/usr/bin/bsdtar";
#endif
}

// Removes the staging root on every road out: it holds the report's text.
struct Smonta {
    fs::path radice;
    ~Smonta() {
        std::error_code ignorato;
        fs::remove_all(radice, ignorato);
    }
};

Esito<> scrivi_voce(const fs::path& file, const Voce& voce) {
    std::string testo_voce = "# " + voce.titolo + "\n" + testo::unisci(voce.righe, "\n") + "\n";
    return privato::scrivi_file_privato(testo_fs(file), testo_voce);
}

bool e_file(const fs::path& percorso) {
    return disco::e_file_vero(testo_fs(percorso));
}

Esito<std::string> cartella_valida(std::string_view cartella, std::string_view home) {
    return comune::valida_cartella(cartella, home, e_a_secco());
}

std::uint64_t nanosecondi_adesso() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

// The archiver makes its file with the process's usual permissions, open to others: it writes
// inside a private folder beside the report, where nobody else can open it, and the zip is made
// private before it is renamed into the open folder.
Esito<> comprimi_privato(const fs::path& preparazione, const fs::path& zip) {
    const Smonta in_corso{zip.parent_path() / percorso_fs("." + testo_fs(zip.filename()) + ".in-corso")};
    std::error_code ec;
    fs::remove_all(in_corso.radice, ec);
    PROVA(privato::crea_cartella_privata(testo_fs(in_corso.radice)));
    const auto provvisorio = in_corso.radice / zip.filename();
    const auto [genitore, nome_cartella] = dividi_cartella(testo_fs(preparazione));
    const processo::DescrizioneComando archiviatore{
        .programma = archiviatore_zip(),
        .argomenti = {"-a", "-c", "-f", testo_fs(provvisorio), "-C", genitore, nome_cartella},
        .console = processo::Console::Nascosta,
    };
    const auto esito = comune::esegui_processo(archiviatore, std::nullopt, secondi_zip);
    if (!esito && esito.error().tipo == TipoErrore::TempoScaduto)
        return errore(TipoErrore::TempoScaduto, std::string(tr("Lo zip ci sta mettendo troppo: riprova.", "The zip is taking too long: try again.")));
    if (!esito) return std::unexpected(esito.error());
    if (esito->codice != 0 || !e_file(provvisorio))
        return errore(TipoErrore::Figlio, std::string(tr("Lo zip non si è creato: riprova.", "The zip wasn’t created: try again.")),
                      static_cast<int>(esito->codice));
    PROVA(privato::rendi_privato_file(testo_fs(provvisorio)));
    if (const int numero = comune::sostituisci_file(testo_fs(provvisorio), testo_fs(zip)); numero != 0)
        return errore_errno("rename", numero);
    return {};
}

// Shows the customer the draft and the zip; in dry-run mode only the test log hears of them.
void consegna(const std::string& mailto, const fs::path& zip) {
    if (e_a_secco() && !comune::variabile_di_prova_piena("VRK_POSTA_VERA")) {
        comune::scrivi_log_installer("mailto: " + mailto + " e cartella con " + testo_fs(zip) + " selezionato");
        return;
    }
    // Neither failure changes the result: the customer still has the zip's path.
    (void)apri::apri_indirizzo(mailto);
    (void)apri::apri_con_sistema(testo_fs(zip.parent_path()));
}

}  // namespace

std::string codifica_percento(std::string_view t) {
    static constexpr char cifre[] = "0123456789ABCDEF";
    std::string uscita;
    for (const char c : t) {
        if (testo::e_lettera_ascii(c) || testo::e_cifra(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            uscita += c;
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        uscita += '%';
        uscita += cifre[b >> 4];
        uscita += cifre[b & 0x0F];
    }
    return uscita;
}

std::string indirizzo_mailto(std::string_view oggetto, std::string_view corpo) {
    return "mailto:" + std::string(indirizzo_assistenza) + "?subject=" + codifica_percento(oggetto) + "&body=" + codifica_percento(corpo);
}

bool escluso_dal_pacchetto(std::string_view file) {
    const auto nome = testo::minuscolo_ascii(file);
    if (nome.ends_with(".env") || nome.ends_with(".key")) return true;
    for (auto parola : parole_escluse)
        if (nome.find(parola) != std::string::npos) return true;
    return false;
}

NomeRapporto nome_rapporto(std::string_view ora, std::uint64_t nanosecondi) {
    std::string stampo;
    for (char c : ora.substr(0, 16)) {
        if (c == '-' || c == ':') continue;
        stampo += c == 'T' ? '_' : c;
    }
    const auto cifre = std::to_string(nanosecondi);
    const auto ultime = cifre.size() > 6 ? cifre.substr(cifre.size() - 6) : cifre;
    const std::string suffisso(ultime.rbegin(), ultime.rend());
    return {"rapporto-kit_" + stampo + "_" + suffisso, suffisso};
}

namespace windows {

std::pair<std::string, std::string> dividi_cartella(std::string_view cartella) {
    const auto normale = percorsi::windows::normalizza_percorso(cartella);
    const auto barra = normale.rfind('\\');
    if (barra == std::string::npos) return {".", normale};
    // A drive root keeps its backslash: "C:" alone would name the drive's current folder.
    const auto genitore = barra > 0 && normale[barra - 1] == ':' ? normale.substr(0, barra + 1) : normale.substr(0, barra);
    return {genitore, normale.substr(barra + 1)};
}

std::string argomento_seleziona(std::string_view file) { return "/select,\"" + std::string(file) + "\""; }

}  // namespace windows

namespace posix {

std::pair<std::string, std::string> dividi_cartella(std::string_view cartella) {
    const auto normale = percorsi::posix::normalizza_percorso(cartella);
    const auto barra = normale.rfind('/');
    if (barra == std::string::npos) return {".", normale};
    return {barra == 0 ? "/" : normale.substr(0, barra), normale.substr(barra + 1)};
}

}  // namespace posix

std::string percorso_breve(std::string_view percorso, std::string_view home) {
    if (home.empty() || !percorsi::dentro_cartella(percorso, home)) return std::string(percorso);
    const auto normale_home = percorsi::normalizza_percorso(home);
    return "~" + std::string(percorso.substr(std::min(normale_home.size(), percorso.size())));
}

Esito<json> rapporto_anteprima(guscio::Applicazione& app, std::string cartella_data) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, cartella_valida(cartella_data, home));
    // The plan the report reads should say what the connections say; whether it changed does not matter.
    (void)pannello::piano_allinea(cartella);
    json voci = json::array();
    for (auto& voce : componi_rapporto(cartella, home, impostazioni_rapporto(app)))
        voci.push_back({{"titolo", std::move(voce.titolo)}, {"file", std::move(voce.file)}, {"righe", std::move(voce.righe)}});
    return json{{"destinatario", indirizzo_assistenza}, {"voci", std::move(voci)}};
}

Esito<json> rapporto_prepara(guscio::Applicazione& app, std::string cartella_data, bool consenso) {
    if (!consenso)
        return errore(TipoErrore::Argomenti, std::string(tr("Spunta la casella del consenso: senza, non preparo niente.",
                                                            "Tick the consent box: without it, I don’t prepare anything.")));
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, cartella_valida(cartella_data, home));
    (void)pannello::piano_allinea(cartella);
    const auto nome = nome_rapporto(tempo::adesso_locale(tempo::Formato::ConFuso), nanosecondi_adesso());
    const auto impostazioni = impostazioni_rapporto(app);

    std::error_code ec;
    const auto temporanea = fs::temp_directory_path(ec);
    const Smonta smonta{temporanea / percorso_fs("velandrino-" + nome.nome)};
    fs::remove_all(smonta.radice, ec);
    const auto preparazione = smonta.radice / percorso_fs(nome.nome);
    PROVA(privato::crea_cartella_privata(testo_fs(preparazione)));
    for (const auto& voce : componi_rapporto(cartella, home, impostazioni)) {
        if (escluso_dal_pacchetto(voce.file)) continue;
        PROVA(scrivi_voce(preparazione / percorso_fs(voce.file), voce));
    }

    const fs::path rapporti = percorso_fs(cartella) / "rapporti";
    if (fs::create_directories(rapporti, ec); ec)
        return std::unexpected(Errore::nel_fare(tr("a creare la cartella «rapporti» nella cartella del tuo sistema",
                                                    "create the “rapporti” folder in your system’s folder"),
                                                 ec, "create_directories rapporti"));
    const auto zip = rapporti / percorso_fs(nome.nome + ".zip");
    PROVA(comprimi_privato(preparazione, zip));

    const auto oggetto = "[Kit rapporto] " + nome.suffisso;
    const auto corpo = tr("Ciao VRK, vi mando il rapporto tecnico del mio Kit (allegato). Dentro non ci sono chiavi né testi delle chat.",
                          "Hi VRK, here is the technical report of my Kit (attached). It contains no keys and no chat texts.");
    consegna(indirizzo_mailto(oggetto, corpo), zip);
    return json{{"ok", true},
                {"mail", false},
                {"bozza", false},
                {"allegato", false},
                {"motivo", "windows"},
                {"zip", testo_fs(zip)},
                {"zip_breve", percorso_breve(testo_fs(zip), home)},
                {"nome_zip", nome.nome + ".zip"},
                {"oggetto", oggetto},
                {"destinatario", indirizzo_assistenza}};
}

}  // namespace vrk::rapporto
