// The application's child-process runner: a prepared command run to its end with both outputs
// decoded, the JSON report of a script picked out of its output, line pumps that hand a child's
// output to another thread while it runs, and the follower of an address for dry runs.
#pragma once

#include "app/comune/canale.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/processo.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrk::comune {

using processo::DescrizioneComando;
// Environment variables that callers pass on to a child, set in order.
using Variabili = std::vector<std::pair<std::string, std::string>>;

struct UscitaProcesso {
    std::uint32_t codice = 0;
    std::string uscita;  // decoded as UTF-8, invalid sequences replaced by U+FFFD, not trimmed
    std::string errori;
};

// Runs the command with `ingresso` on its standard input (the null device without it) and a
// time-out in whole seconds that expires only when the elapsed time is strictly greater. Errors
// (callers test the kind), in the customer's words: Avvio "Il programma non parte: <why>.";
// TempoScaduto, the child's group killed and reaped; Annullato; Sistema when waiting for the child
// failed.
Esito<UscitaProcesso> esegui_processo(const DescrizioneComando& comando, std::optional<std::string_view> ingresso,
                                      std::uint64_t secondi,
                                      const processo::Annullamento* annullamento = nullptr);

// The JSON object that a script printed: the whole output when it is an object; else the text
// from the first line that starts with "{" to the end; else the lowest line that is an object.
std::optional<json> leggi_json_uscita(std::string_view uscita);

// Lines from a child's pipe, read through a buffer of 8192 bytes. Owns the descriptor.
class LettoreRighe {
public:
    explicit LettoreRighe(Fd fd) : m_fd(std::move(fd)) {}

private:
    friend Esito<std::optional<std::string>> leggi_riga(LettoreRighe& lettore);
    Fd m_fd;
    std::string m_attesa;
    bool m_fine = false;
};

// One line without its line feed (or carriage return and line feed); nothing at the end of the
// stream; a Lettura error on a read error or a line that is not valid UTF-8.
Esito<std::optional<std::string>> leggi_riga(LettoreRighe& lettore);

// Thread body: every line into the channel, until the end, an error, or nobody receiving.
// Closes the pipe and the sending side at the end.
void pompa_righe_canale(Fd tubo, Mittente<std::string> mittente);

struct ElencoRighe {
    std::mutex mutex;
    std::vector<std::string> righe;
};

// Thread body: a copy of the first line into the channel, and every line appended to the list.
void pompa_righe_elenco(Fd tubo, Mittente<std::string> mittente, std::shared_ptr<ElencoRighe> elenco);

// Every occurrence of one character replaced by a text.
std::string sostituisci_carattere(std::string_view testo, char32_t carattere, std::string_view sostituto);

VRK_OSPITE_WINDOWS namespace windows {
// curl from the system folder, the body thrown away; only http and https, also on redirects.
DescrizioneComando comando_segui_url(std::string_view systemroot, std::string_view url);
}  // namespace windows

VRK_OSPITE_POSIX namespace posix {
DescrizioneComando comando_segui_url(std::string_view url);
}  // namespace posix

// Follows an address with curl so that a fake provider sees the requests (dry runs only call
// it); refuses an address that is not http:// or https://. Blocks until curl ends; run it on a
// thread of its own.
Esito<> segui_url_con_curl(std::string_view url);

}  // namespace vrk::comune
