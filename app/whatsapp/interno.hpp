// The WhatsApp link's pieces that its command files share and its tests reach.
#pragma once

#include "app/comune/kit.hpp"
#include "app/comune/luogo.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrk::whatsapp {

inline constexpr comune::ModuloKit modulo_whatsapp{
    .cartella = "collega-whatsapp",
    .script = "collega_whatsapp.py",
    .chiave = "whatsapp",
    .nome = "WhatsApp",
    .variabile_app = "VRK_WA_MODULO_APP",
};

inline constexpr std::string_view formato_installazione = "velandrino-whatsapp-installazione/1";
static_assert(formato_installazione.size() == 35);

using comune::Luogo;
inline Esito<Luogo> cartella_e_home(std::string_view cartella) { return comune::luogo(cartella); }

// A native confirm box's four texts in both languages.
struct Domanda {
    Testo titolo, testo, si, no;
};
bool chiedi(guscio::Applicazione& app, const Domanda& domanda);

std::optional<std::string> script_whatsapp(std::string_view cartella);
std::string percorso_installatore(std::string_view cartella);
// home/.config/dorvanta/whatsapp: the bridge's files, its log and its pairing picture.
std::string cartella_dati_whatsapp(std::string_view home);

// The installation record; nothing for a missing, unreadable or foreign file.
std::optional<json> leggi_installazione_whatsapp(std::string_view cartella);
// Writes it private, through a temporary sibling and a rename; failures are silent.
void scrivi_installazione_whatsapp(std::string_view cartella, const json& record);

VRK_OSPITE_WINDOWS namespace windows {
// PowerShell asking whether another process's command line holds the installer's path.
processo::DescrizioneComando comando_installatore_in_corso(std::string_view systemroot, std::string_view installatore);
// True only when that PowerShell, under the Windows folder `systemroot`, started and ended with 0;
// one that is missing, fails or passes its bound counts as no installer running.
bool installatore_in_corso(std::string_view cartella, std::string_view systemroot);
// Whether an installer of this work folder is running, asked of the system's PowerShell.
bool installatore_in_corso(std::string_view cartella);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
// Whether a process other than this one has a command line (its arguments joined by blanks) that
// holds `testo`, as the system's process table shows it under `proc`.
bool processo_con_riga(std::string_view testo, std::string_view proc = "/proc");
// Whether an installer of this work folder is running, as the process table shows it.
bool installatore_in_corso(std::string_view cartella);
}  // namespace posix

// The standard base64 alphabet, "=" padding, no line breaks.
std::string codifica_base64(std::string_view byte);
// The pairing picture as a data address when it is a PNG of at most 512 KiB written at most 90
// seconds before `adesso`.
std::optional<std::string> leggi_qr(const std::string& percorso, std::chrono::system_clock::time_point adesso);
// Lines of ponte.log.1 and ponte.log that begin with `data` and record an incoming message.
std::uint64_t conta_messaggi_oggi(std::string_view home, std::string_view data);
// The expected download in MB: 275, or VRK_WA_ATTESO_MB in dry-run mode.
std::uint64_t atteso_mb();

struct Progresso {
    std::uint64_t percento = 0;
    std::uint64_t mb = 0;
    std::uint64_t atteso_mb = 0;
};
// From the bytes downloaded so far and the expected megabytes; never 100 while it runs.
Progresso progresso(std::uint64_t byte, std::uint64_t atteso);

struct Scelta {
    std::string stato;
    std::optional<std::string> motivo;
};
// The state word and the reason of a readable report (one with `passo_successivo`).
Scelta scegli_stato(const json& rapporto, bool ferma_tutto, const std::optional<json>& installazione);

// The state object; never fails. May mark an interrupted installation in its record.
json valuta_stato_whatsapp(std::string_view cartella, std::string_view home,
                           const std::optional<comune::VersioneModulo>& versione_app);

// The last line that is not blank, trimmed, cleaned for the customer's eyes, at most 240 characters.
std::string ultima_riga_pulita(std::string_view testo, std::string_view home);
// The body of the installation thread: runs the installer and records its outcome.
void installa_whatsapp(std::string cartella, std::string home);
// The lines of the warning before the acceptance line, trimmed at the end, at most 400 characters
// each, leading empty lines dropped.
json righe_avvertenza(std::string_view uscita);

}  // namespace vrk::whatsapp
