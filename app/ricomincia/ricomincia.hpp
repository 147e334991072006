// Starting again from the beginning: the customer's work folder and ~/dorvanta renamed in place
// under dated old names, the application's state files kept in a dated backup folder, the
// settings file reset to the language alone. Nothing is ever deleted. Also the folders' status
// before starting again, and small path routines that other modules share.
#pragma once

#include "app/aggiornamento/aggiornamento.hpp"
#include "app/chat/chat.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::ricomincia {

// ---------------------------------------------------------------------------------------------
// Shared routines.

// The per-user launch domain of the system that has one: "gui/" and the fixed user number 501.
std::string dominio_launchd();
// Whether two paths name the same folder: their canonical forms when both resolve, else the
// paths as given; components compare exactly.
bool stessa_cartella(std::string_view a, std::string_view b);
// "~" for the home itself, "~/" and the rest for a path below it, else the path as it is.
std::string mostra_percorso(std::string_view percorso, std::string_view home);
// The installed background services: folders com.dorvanta.* in ~/dorvanta/servizi that hold
// guardiano.json, sorted.
std::vector<std::string> servizi_installati(std::string_view home);
// The application's own desktop shortcut when it points to `cartella` or to something that no
// longer exists; nothing for a shortcut of the customer's own.
std::optional<std::string> cerca_collegamento_scrivania(std::string_view cartella);

VRK_OSPITE_WINDOWS namespace windows {
// The PowerShell script that prints the shortcut file under those conditions.
std::string script_collegamento(std::string_view nome, std::string_view descrizione, std::string_view cartella);
// Windows PowerShell running that script for the application's shortcut and `cartella`, in a
// hidden console.
processo::DescrizioneComando comando_collegamento(std::string_view systemroot, std::string_view cartella);
// The file the script named: the first line of its output, trimmed; nothing when it named none.
std::optional<std::string> riga_collegamento(std::string_view uscita);
// Access denied and sharing violation: a file manager or a scanner holds the folder for a while.
bool da_riprovare(int codice);
}  // namespace windows
VRK_OSPITE_POSIX namespace posix {
// A busy mount point or a running program's file.
bool da_riprovare(int codice);
}  // namespace posix

// ---------------------------------------------------------------------------------------------
// Setting folders aside.

// The first free name beside the path: <name>-vecchia-<stamp>, then -2, -3 and so on.
std::string nome_libero(std::string_view percorso, std::string_view data);

struct Attesa {
    std::chrono::milliseconds limite{5000};
    std::chrono::milliseconds pausa{250};
};
// Renames without ever replacing what is at `a`; the system's error number, or 0.
using Rinomina = std::function<int(const std::string& da, const std::string& a)>;
int rinomina_senza_sostituire(const std::string& da, const std::string& a);
// Why a rename failed, in the customer's words, for an error number that it gave.
std::string descrizione_errore(int numero);
// The system's own words for that number, for the technical log.
std::string dettaglio_errore(int numero);
// Renames, trying again while the error is one that passes, until the time limit.
int rinomina_con_attesa(const std::string& da, const std::string& a, const Attesa& attesa = {},
                        const Rinomina& rinomina = rinomina_senza_sostituire);

struct CartellaSpostata {
    std::string da, a;
};

struct Ingressi {
    std::string home;
    std::optional<std::string> cartella;           // the saved work folder
    std::optional<std::string> file_impostazioni;
    std::string cartella_dati;
    std::string data;                              // the run's stamp
    std::string dominio;
    Attesa attesa{};
    Rinomina rinomina = rinomina_senza_sostituire;  // of the two folders
};
// Moves everything aside and answers the command's result, or the failure's text.
Esito<json> sposta_da_parte(const Ingressi& ingressi);

// ---------------------------------------------------------------------------------------------
// The page's commands.

// After a confirm: the build, the services and the chat stopped, then everything set aside.
Esito<json> ricomincia_da_capo(guscio::Applicazione& app, chat::Chat& chat, aggiornamento::Aggiornamento& aggiornamento);
// What starting again would touch and what earlier runs left behind. Never fails.
Esito<json> cartelle_stato(guscio::Applicazione& app);

}  // namespace vrk::ricomincia
