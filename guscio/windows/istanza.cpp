// One running copy per user on Windows: a named mutex of the user's in the session's own namespace
// is the lock (the system drops it when its last holder ends, so a copy that died leaves nothing
// behind), and a named pipe that only the user and the system may open is the channel a second
// start knocks on. The second start hands the running copy the right to come forward.
#include "guscio/istanza.hpp"
#include "guscio/windows/istanza.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/privato.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <sddl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace vrk::guscio {

namespace {

using namespace std::chrono_literals;

constexpr DWORD massimo_messaggio = 64 * 1024;
// The first start makes the mutex a moment before its pipe; a second start in that moment retries.
constexpr auto attesa_connessione = 3s;
constexpr DWORD attesa_lettura_ms = 500;
constexpr DWORD attesa_conferma_ms = 2000;

// A short, stable tag of the folder, so that copies kept apart by their folder (tests, several
// profiles) do not meet. FNV-1a over the comparison key: the same folder in any case is one place.
std::string impronta_cartella(std::string_view cartella) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : percorsi::windows::chiave_percorso(cartella)) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char testo[17];
    std::snprintf(testo, sizeof testo, "%016llx", static_cast<unsigned long long>(h));
    return testo;
}

// The user of a process's token, as text; empty when it cannot be read.
std::string utente_di(HANDLE processo) {
    HANDLE grezzo = nullptr;
    if (!::OpenProcessToken(processo, TOKEN_QUERY, &grezzo)) return {};
    const auto token = vrk::win::handle(grezzo);
    DWORD misura = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &misura);
    std::vector<std::byte> record(misura);
    if (misura == 0 || !::GetTokenInformation(token.get(), TokenUser, record.data(), misura, &misura))
        return {};
    wchar_t* testo = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(record.data())->User.Sid, &testo)) return {};
    const vrk::win::Locale<wchar_t> libera(testo);
    return vrk::win::stretto(testo);
}

std::string utente_del_processo(DWORD pid) {
    const auto processo = vrk::win::handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return processo ? utente_di(processo.get()) : std::string();
}

} // namespace

Esito<win::NomiIstanza> win::nomi_istanza(const std::string& cartella, std::string_view id) {
    const auto utente = utente_di(::GetCurrentProcess());
    if (utente.empty()) return vrk::win::fallito("OpenProcessToken");
    DWORD sessione = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &sessione);
    const std::string base = std::string(id) + "." + impronta_cartella(cartella);
    // The mutex's "Local\" namespace is the session's, which every account signed in to the
    // session shares, and pipe names are the machine's: the user (and for the pipe the session)
    // is part of both names, and both objects' access lists keep others out.
    return NomiIstanza{vrk::win::largo("Local\\" + base + "." + utente),
                       vrk::win::largo("\\\\.\\pipe\\" + base + "." + utente + "." + std::to_string(sessione))};
}

namespace {

// One overlapped read or write on a pipe, bounded; a late one is cancelled.
bool attendi_operazione(HANDLE tubo, OVERLAPPED& o, BOOL riuscita, DWORD limite_ms, DWORD& fatti) {
    if (!riuscita && ::GetLastError() != ERROR_IO_PENDING) return false;
    if (::WaitForSingleObject(o.hEvent, limite_ms) != WAIT_OBJECT_0) {
        ::CancelIoEx(tubo, &o);
        ::GetOverlappedResult(tubo, &o, &fatti, TRUE);
        return false;
    }
    return ::GetOverlappedResult(tubo, &o, &fatti, FALSE) != 0;
}

std::optional<std::string> leggi_riga(HANDLE tubo, DWORD limite_ms) {
    const auto evento = vrk::win::handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!evento) return std::nullopt;
    std::string dati;
    const auto fine = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite_ms);
    while (dati.size() < massimo_messaggio) {
        const auto resto =
            std::chrono::duration_cast<std::chrono::milliseconds>(fine - std::chrono::steady_clock::now())
                .count();
        if (resto <= 0) return std::nullopt;
        char buffer[4096];
        OVERLAPPED o{};
        o.hEvent = evento.get();
        ::ResetEvent(o.hEvent);
        DWORD letti = 0;
        const BOOL r = ::ReadFile(tubo, buffer, sizeof buffer, &letti, &o);
        if (!attendi_operazione(tubo, o, r, static_cast<DWORD>(resto), letti) || letti == 0)
            return dati.empty() ? std::nullopt : std::optional(dati);
        dati.append(buffer, letti);
        if (const auto a_capo = dati.find('\n'); a_capo != std::string::npos) {
            dati.resize(a_capo);
            return dati;
        }
    }
    return std::nullopt;
}

bool scrivi_tutto(HANDLE tubo, std::string_view dati, DWORD limite_ms) {
    const auto evento = vrk::win::handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    while (evento && !dati.empty()) {
        OVERLAPPED o{};
        o.hEvent = evento.get();
        ::ResetEvent(o.hEvent);
        DWORD scritti = 0;
        const BOOL r = ::WriteFile(tubo, dati.data(), static_cast<DWORD>(dati.size()), &scritti, &o);
        if (!attendi_operazione(tubo, o, r, limite_ms, scritti) || scritti == 0) return false;
        dati.remove_prefix(scritti);
    }
    return evento != nullptr;
}

Esito<> bussa(const std::wstring& tubo, const Richiamo& richiamo) {
    const auto fine = std::chrono::steady_clock::now() + attesa_connessione;
    for (;;) {
        auto h = vrk::win::handle(
            ::CreateFileW(tubo.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (h) {
            // The name carries the user and the pipe's list keeps others out, but a pipe made
            // first by someone else would carry our name all the same: its maker is checked.
            ULONG server = 0;
            if (!::GetNamedPipeServerProcessId(h.get(), &server) ||
                utente_del_processo(server) != utente_di(::GetCurrentProcess()))
                return errore(TipoErrore::Sistema,
                              std::string(tr("l'applicazione in esecuzione è di un altro utente",
                                             "the running application belongs to another user")));
            // The system lets only the process the customer started bring a window forward: the
            // running copy is given that right before it is asked to come forward.
            ::AllowSetForegroundWindow(server);
            if (!scrivi_tutto(h.get(), messaggio_richiamo(richiamo), attesa_conferma_ms))
                return vrk::win::fallito("WriteFile");
            leggi_riga(h.get(), attesa_conferma_ms); // the acknowledgement; its absence changes nothing
            return {};
        }
        const DWORD codice = ::GetLastError();
        if (std::chrono::steady_clock::now() >= fine) return vrk::win::fallito("CreateFileW", codice);
        // Busy: the running copy is serving another knock.
        if (codice == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW(tubo.c_str(), 50);
        else
            std::this_thread::sleep_for(50ms);
    }
}

} // namespace

struct IstanzaUnica::Nativo {
    vrk::win::Handle mutex; // the lock lasts as long as this handle
    vrk::win::Handle tubo;
    vrk::win::Handle connessione; // signalled when a client is connected
    OVERLAPPED attesa{};

    // Waits, without blocking, for the next second start.
    bool ascolta() {
        attesa = OVERLAPPED{};
        attesa.hEvent = connessione.get();
        ::ResetEvent(attesa.hEvent);
        if (::ConnectNamedPipe(tubo.get(), &attesa)) return true;
        const DWORD codice = ::GetLastError();
        // A client that connected between the pipe's creation and this call.
        if (codice == ERROR_PIPE_CONNECTED) return ::SetEvent(attesa.hEvent) != 0;
        return codice == ERROR_IO_PENDING;
    }

    ~Nativo() {
        // The system writes into `attesa` until the wait is known to be over.
        DWORD nulla = 0;
        if (tubo && ::CancelIoEx(tubo.get(), &attesa))
            ::GetOverlappedResult(tubo.get(), &attesa, &nulla, TRUE);
    }
};

std::string cartella_istanza() {
    return percorsi::windows::cerca_cartelle_programmi().localappdata;
}

Esito<std::optional<IstanzaUnica>> IstanzaUnica::prendi(const std::string& cartella, std::string_view id,
                                                        const Richiamo& richiamo) {
    PROVA_ASSEGNA(n, win::nomi_istanza(cartella, id));
    // The user's own access list on the lock as on the channel: another account cannot hold it.
    PROVA_ASSEGNA(descrittore, privato::win::DescrittorePrivato::crea(false));
    auto attributi = descrittore.attributi();
    auto mutex = vrk::win::handle(::CreateMutexW(&attributi, FALSE, n.mutex.c_str()));
    if (!mutex) return vrk::win::fallito("CreateMutexW");
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        PROVA(bussa(n.tubo, richiamo));
        return std::optional<IstanzaUnica>();
    }

    // The first instance only: a pipe of that name made before us (by anyone) fails the call.
    auto tubo = vrk::win::handle(::CreateNamedPipeW(
        n.tubo.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, massimo_messaggio,
        massimo_messaggio, 0, &attributi));
    if (!tubo) return vrk::win::fallito("CreateNamedPipeW");
    auto connessione = vrk::win::handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!connessione) return vrk::win::fallito("CreateEventW");
    auto nativo = std::make_unique<Nativo>();
    nativo->mutex = std::move(mutex);
    nativo->tubo = std::move(tubo);
    nativo->connessione = std::move(connessione);
    if (!nativo->ascolta()) return vrk::win::fallito("ConnectNamedPipe");
    return std::optional<IstanzaUnica>(IstanzaUnica(std::move(nativo)));
}

IstanzaUnica::IstanzaUnica(std::unique_ptr<Nativo> nativo) : m_nativo(std::move(nativo)) {}
IstanzaUnica::IstanzaUnica(IstanzaUnica&&) noexcept = default;
IstanzaUnica& IstanzaUnica::operator=(IstanzaUnica&&) noexcept = default;
IstanzaUnica::~IstanzaUnica() = default;

void* IstanzaUnica::evento() const noexcept {
    return m_nativo->connessione.get();
}

std::optional<Richiamo> IstanzaUnica::accetta() {
    auto& n = *m_nativo;
    DWORD nulla = 0;
    if (::WaitForSingleObject(n.connessione.get(), 0) != WAIT_OBJECT_0 ||
        !::GetOverlappedResult(n.tubo.get(), &n.attesa, &nulla, FALSE))
        return std::nullopt;
    std::optional<Richiamo> richiamo;
    ULONG cliente = 0;
    if (::GetNamedPipeClientProcessId(n.tubo.get(), &cliente) &&
        utente_del_processo(cliente) == utente_di(::GetCurrentProcess()))
        if (const auto riga = leggi_riga(n.tubo.get(), attesa_lettura_ms)) richiamo = leggi_richiamo(*riga);
    if (richiamo) scrivi_tutto(n.tubo.get(), "ok\n", attesa_lettura_ms);
    // One client at a time: this one is let go and the pipe waits for the next. No flush first:
    // it would wait on the client, and a lost acknowledgement changes nothing.
    ::DisconnectNamedPipe(n.tubo.get());
    n.ascolta();
    return richiamo;
}

} // namespace vrk::guscio
