// Child processes on Windows: CreateProcessW with our own command line, an environment block
// built from the description, exactly the three standard handles inherited, and every child in a
// job object of its own, so that a time-out or a cancel ends the whole tree, and so does the end
// of the application, however it ends, for every child that is not let go.
//
// The header's Figlio holds numbers only (the process id and C runtime descriptors); the process
// and job handles of the children we own are kept here, beside their process ids.
#include "piattaforma/processo.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/windows/avvio.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace vrk::processo {

namespace {

using namespace std::chrono_literals;
using Orologio = std::chrono::steady_clock;

constexpr auto intervallo = 40ms;
// How long the outputs are still read after the child's end, for a grandchild that holds them.
constexpr auto drenaggio = 200ms;

struct Maniglie {
    win::Handle processo;
    win::Handle lavoro; // the job holding the child and everything it starts; none when adopted
};

std::mutex& guardia() {
    static std::mutex m;
    return m;
}
std::map<pid_t, Maniglie>& maniglie() {
    static std::map<pid_t, Maniglie> m;
    return m;
}

HANDLE processo_di(pid_t pid) {
    std::lock_guard blocco(guardia());
    auto it = maniglie().find(pid);
    return it == maniglie().end() ? nullptr : it->second.processo.get();
}

void dimentica(pid_t pid) {
    std::lock_guard blocco(guardia());
    maniglie().erase(pid);
}

bool imposta_limiti(HANDLE lavoro, DWORD limiti) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION informazioni{};
    informazioni.BasicLimitInformation.LimitFlags = limiti;
    return ::SetInformationJobObject(lavoro, JobObjectExtendedLimitInformation, &informazioni,
                                     sizeof informazioni) != 0;
}

std::unexpected<Errore> errore_avvio(std::string_view testo) {
    return errore(TipoErrore::Avvio, std::string(tr("non parte: ", "does not start: ")) + std::string(testo));
}

std::optional<std::string> valore_senza_maiuscole(const Ambiente& ambiente, std::string_view nome) {
    for (const auto& voce : ambiente) {
        const auto uguale = voce.find('=', 1);
        if (uguale != std::string::npos &&
            testo::uguale_ignora_maiuscole_ascii(std::string_view(voce).substr(0, uguale), nome))
            return voce.substr(uguale + 1);
    }
    return std::nullopt;
}

// The UTF-16 block CreateProcessW takes: every "NAME=value" ended by a NUL, and one more NUL.
// The system wants the block sorted by name as upper case (so "_" comes after the letters); the
// order of equal names (there are none after ambiente_figlio) is kept.
std::wstring blocco_ambiente(Ambiente ambiente) {
    const auto chiave = [](std::string_view voce) {
        std::string nome(voce.substr(0, voce.find('=', 1)));
        for (char& c : nome)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return nome;
    };
    std::ranges::stable_sort(ambiente, {}, chiave);
    std::wstring blocco;
    for (const auto& voce : ambiente)
        blocco.append(win::largo(voce)).push_back(L'\0');
    if (blocco.empty()) blocco.push_back(L'\0');
    blocco.push_back(L'\0');
    return blocco;
}

Esito<win::Handle> ereditabile(HANDLE h) {
    HANDLE copia = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copia, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return win::fallito("DuplicateHandle");
    return win::Handle(copia);
}

Esito<win::Handle> nullo(bool lettura) {
    SECURITY_ATTRIBUTES attributi{sizeof attributi, nullptr, TRUE};
    const HANDLE h = ::CreateFileW(L"NUL", lettura ? GENERIC_READ : GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &attributi, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win::fallito("CreateFileW NUL");
    return win::Handle(h);
}

// Our end of a pipe becomes a C runtime descriptor, which then owns the handle.
Fd descrittore(win::Handle h, bool lettura) {
    const int fd =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), (lettura ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (fd >= 0) h.release();
    return Fd(fd);
}

DWORD flag_console(Console console) {
    switch (console) {
    case Console::Nascosta:
        return CREATE_NO_WINDOW;
    case Console::NuovaFinestra:
        return CREATE_NEW_CONSOLE;
    case Console::Invariata:
        break;
    }
    return 0;
}

// cmd.exe reads a batch file's command line by rules of its own: "%", "!", "^", "&", "|", "<",
// ">", parentheses and quotes can turn an argument into commands whatever the quoting. A batch
// file runs only when its path and every argument are free of them; each is then one quoted word.
constexpr std::string_view speciali_cmd = "%!^&|<>()\"";

bool sicuro_per_cmd(std::string_view testo) {
    return std::ranges::none_of(testo, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || speciali_cmd.find(c) != std::string_view::npos;
    });
}

// The program to start and its command line: a batch file goes through cmd.exe of the Windows
// folder, as "/d /s /c" and the whole line in one more pair of quotes.
Esito<std::pair<std::string, std::string>> riga_per(const std::string& programma,
                                                    std::span<const std::string> argomenti) {
    if (!windows::e_batch(programma))
        return std::pair{programma, windows::riga_di_comando(programma, argomenti)};
    const bool sicuri = sicuro_per_cmd(programma) && std::ranges::all_of(argomenti, sicuro_per_cmd);
    if (!sicuri)
        return errore(
            TipoErrore::Argomenti,
            std::string(tr("un file batch non riceve argomenti con i caratteri speciali di cmd.exe: ",
                           "a batch file takes no arguments with cmd.exe's special characters: ")) +
                programma);
    // Our own Windows folder, not the child's variables: the description does not choose the shell.
    std::string cmd = percorsi::windows::unisci_percorso(percorsi::cerca_cartelle_programmi().systemroot,
                                                         {"System32", "cmd.exe"});
    std::string riga = "\"" + cmd + "\" /d /s /c \"\"" + programma + "\"";
    for (const auto& argomento : argomenti)
        riga.append(" \"").append(argomento).append("\"");
    riga.append("\"");
    return std::pair{std::move(cmd), std::move(riga)};
}

} // namespace

void prepara_processi() {}

Ambiente ambiente_attuale() {
    Ambiente ambiente;
    wchar_t* blocco = ::GetEnvironmentStringsW();
    if (!blocco) return ambiente;
    for (const wchar_t* voce = blocco; *voce; voce += std::wcslen(voce) + 1)
        ambiente.push_back(win::stretto(voce));
    ::FreeEnvironmentStringsW(blocco);
    return ambiente;
}

bool e_eseguibile(const std::string& percorso) {
    const DWORD attributi = ::GetFileAttributesW(win::largo_percorso(percorso).c_str());
    return attributi != INVALID_FILE_ATTRIBUTES && !(attributi & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> cerca_nel_path(std::string_view nome, std::string_view path) {
    for (auto& candidato : candidati_nome(nome, path))
        if (e_eseguibile(candidato)) return std::move(candidato);
    return std::nullopt;
}

Esito<std::string> risolvi_programma(std::string_view programma, const Ambiente& ambiente) {
    if (programma.empty()) return errore_avvio(tr("nessun programma", "no program"));
    if (programma.find_first_of("\\/:") != std::string_view::npos) {
        // Relative to the application's folder, not the child's: the child may start elsewhere.
        const std::wstring largo = win::largo(programma);
        std::wstring assoluto(MAX_PATH, L'\0');
        DWORD n =
            ::GetFullPathNameW(largo.c_str(), static_cast<DWORD>(assoluto.size()), assoluto.data(), nullptr);
        if (n > assoluto.size()) {
            assoluto.resize(n);
            n = ::GetFullPathNameW(largo.c_str(), n, assoluto.data(), nullptr);
        }
        if (n == 0) return errore_avvio(win::errore_sistema("", ::GetLastError()).messaggio);
        assoluto.resize(n);
        return win::stretto(assoluto);
    }
    if (auto trovato = cerca_nel_path(programma, valore_senza_maiuscole(ambiente, "PATH").value_or("")))
        return std::move(*trovato);
    return errore_avvio(win::errore_sistema("", ERROR_FILE_NOT_FOUND).messaggio);
}

// The Windows runners look at the flag at every turn of their wait, so no descriptor is needed.
Annullamento::Annullamento() = default;

void Annullamento::annulla() noexcept {
    m_annullato.store(true);
}

bool Annullamento::annullato() const noexcept {
    return m_annullato.load();
}

Figlio::Figlio(pid_t pid) : m_pid(pid) {}

Figlio Figlio::adotta(pid_t pid) {
    {
        // Started by our own `interno::genera`: its process and job are kept already.
        std::lock_guard blocco(guardia());
        if (maniglie().contains(pid)) return Figlio(pid);
    }
    const HANDLE h = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                   static_cast<DWORD>(pid));
    if (!h) return Figlio();
    std::lock_guard blocco(guardia());
    maniglie()[pid] = Maniglie{win::Handle(h), nullptr};
    return Figlio(pid);
}

Figlio::~Figlio() {
    termina();
}

Esito<Figlio> Figlio::avvia(const DescrizioneComando& descrizione, Flussi flussi) {
    PROVA_ASSEGNA(avvio, interno::prepara(descrizione));

    win::Handle figlio_estremi[3];
    win::Handle nostri_estremi[3];
    const Flusso scelte[3] = {flussi.ingresso, flussi.uscita, flussi.errori};
    const DWORD standard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (std::size_t n = 0; n < 3; ++n) {
        if (scelte[n] == Flusso::Tubo) {
            // Made not inheritable, so that our end never is, not even for the moment another
            // thread's start could take it (a grandchild holding it would keep the pipe open);
            // the handle list wants the child's end inheritable, and only that end becomes so.
            HANDLE lettura = nullptr;
            HANDLE scrittura = nullptr;
            if (!::CreatePipe(&lettura, &scrittura, nullptr, 0)) return win::fallito("CreatePipe");
            win::Handle l(lettura), s(scrittura);
            figlio_estremi[n] = n == 0 ? std::move(l) : std::move(s);
            nostri_estremi[n] = n == 0 ? std::move(s) : std::move(l);
            if (!::SetHandleInformation(figlio_estremi[n].get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
                return win::fallito("SetHandleInformation");
        } else if (scelte[n] == Flusso::Nullo) {
            PROVA_ASSEGNA(h, nullo(n == 0));
            figlio_estremi[n] = std::move(h);
        } else {
            const HANDLE origine = scelte[n] == Flusso::Eredita
                                       ? ::GetStdHandle(standard[n])
                                       : reinterpret_cast<HANDLE>(::_get_osfhandle(flussi.descrittori[n]));
            if (!origine || origine == INVALID_HANDLE_VALUE) {
                PROVA_ASSEGNA(h, nullo(n == 0));
                figlio_estremi[n] = std::move(h);
                continue;
            }
            PROVA_ASSEGNA(h, ereditabile(origine));
            figlio_estremi[n] = std::move(h);
        }
    }
    HANDLE ereditati[3] = {figlio_estremi[0].get(), figlio_estremi[1].get(), figlio_estremi[2].get()};
    // Only the listed handles reach the child, whatever else of ours is inheritable.
    interno::ListaAttributi lista;
    PROVA(lista.prepara(PROC_THREAD_ATTRIBUTE_HANDLE_LIST, ereditati, sizeof ereditati));

    STARTUPINFOEXW informazioni{};
    informazioni.StartupInfo.cb = sizeof informazioni;
    informazioni.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    informazioni.StartupInfo.hStdInput = ereditati[0];
    informazioni.StartupInfo.hStdOutput = ereditati[1];
    informazioni.StartupInfo.hStdError = ereditati[2];
    informazioni.lpAttributeList = lista.get();
    PROVA_ASSEGNA(pid, interno::genera(avvio, informazioni, flag_console(descrizione.console), true));

    Figlio figlio(pid);
    figlio.m_ingresso = nostri_estremi[0] ? descrittore(std::move(nostri_estremi[0]), false) : Fd();
    figlio.m_uscita = nostri_estremi[1] ? descrittore(std::move(nostri_estremi[1]), true) : Fd();
    figlio.m_errori = nostri_estremi[2] ? descrittore(std::move(nostri_estremi[2]), true) : Fd();
    return figlio;
}

Esito<> interno::ListaAttributi::prepara(DWORD_PTR attributo, void* valore, std::size_t misura) {
    SIZE_T spazio = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &spazio);
    m_memoria.resize(spazio);
    m_lista = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_memoria.data());
    if (!::InitializeProcThreadAttributeList(m_lista, 1, 0, &spazio))
        return win::fallito("InitializeProcThreadAttributeList");
    m_pronta = true;
    if (!::UpdateProcThreadAttribute(m_lista, 0, attributo, valore, misura, nullptr, nullptr))
        return win::fallito("UpdateProcThreadAttribute");
    return {};
}

interno::ListaAttributi::~ListaAttributi() {
    if (m_pronta) ::DeleteProcThreadAttributeList(m_lista);
}

Esito<interno::Avvio> interno::prepara(const DescrizioneComando& descrizione) {
    Ambiente ambiente = windows::ambiente_figlio(ambiente_attuale(), descrizione);
    PROVA_ASSEGNA(programma, risolvi_programma(descrizione.programma, ambiente));
    PROVA_ASSEGNA(comando, riga_per(programma, descrizione.argomenti));
    auto& [eseguibile, riga] = comando;
    const bool batch = windows::e_batch(programma);
    return Avvio{std::move(eseguibile), win::largo(riga), blocco_ambiente(std::move(ambiente)),
                 descrizione.cartella_lavoro ? std::optional(win::largo(*descrizione.cartella_lavoro)) : std::nullopt,
                 batch};
}

Esito<pid_t> interno::genera(Avvio& avvio, STARTUPINFOEXW& informazioni, DWORD flag, bool eredita_maniglie) {
    win::Handle lavoro(::CreateJobObjectW(nullptr, nullptr));
    if (!lavoro) return win::fallito("CreateJobObjectW");
    // The job ends its tree when its last handle closes, ours included when the application
    // crashes or is ended: Claude Code, its Node and what they started never outlive us.
    if (!imposta_limiti(lavoro.get(), JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE))
        return win::fallito("SetInformationJobObject");
    const std::wstring programma = win::largo(avvio.programma);
    PROCESS_INFORMATION info{};
    // Started suspended and put in its job before it runs, so nothing it starts escapes the job.
    flag |= CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT;
    if (!::CreateProcessW(programma.c_str(), avvio.riga.data(), nullptr, nullptr, eredita_maniglie ? TRUE : FALSE,
                          flag, avvio.ambiente.data(), avvio.cartella ? avvio.cartella->c_str() : nullptr,
                          &informazioni.StartupInfo, &info))
        return errore_avvio(win::errore_sistema("", ::GetLastError()).messaggio);
    win::Handle processo(info.hProcess);
    const win::Handle thread(info.hThread);
    if (!::AssignProcessToJobObject(lavoro.get(), processo.get())) {
        const DWORD codice = ::GetLastError();
        ::TerminateProcess(processo.get(), 1);
        return win::fallito("AssignProcessToJobObject", codice);
    }
    ::ResumeThread(thread.get());

    const auto pid = static_cast<pid_t>(info.dwProcessId);
    std::lock_guard blocco_maniglie(guardia());
    maniglie()[pid] = Maniglie{std::move(processo), std::move(lavoro)};
    return pid;
}

Esito<std::optional<int>> Figlio::controlla() {
    if (m_codice || m_pid <= 0) return m_codice;
    const HANDLE h = processo_di(m_pid);
    if (!h) return win::fallito("processo", ERROR_INVALID_HANDLE);
    const DWORD attesa = ::WaitForSingleObject(h, 0);
    if (attesa == WAIT_TIMEOUT) return std::optional<int>{};
    if (attesa != WAIT_OBJECT_0) return win::fallito("WaitForSingleObject");
    DWORD codice = 0;
    if (!::GetExitCodeProcess(h, &codice)) return win::fallito("GetExitCodeProcess");
    m_codice = static_cast<int>(codice);
    return m_codice;
}

Esito<std::optional<int>> Figlio::attendi_fino(Orologio::time_point limite) {
    for (;;) {
        PROVA_ASSEGNA(codice, controlla());
        if (codice || Orologio::now() >= limite) return codice;
        const HANDLE h = processo_di(m_pid);
        const auto resto = std::chrono::ceil<std::chrono::milliseconds>(limite - Orologio::now()).count();
        ::WaitForSingleObject(h, static_cast<DWORD>(std::clamp<long long>(resto, 0, 60000)));
    }
}

Esito<int> Figlio::attendi() {
    PROVA_ASSEGNA(codice, attendi_fino(Orologio::time_point::max()));
    return *codice;
}

bool Figlio::e_finito_senza_raccogliere() {
    const HANDLE h = processo_di(m_pid);
    return !h || ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

void Figlio::raccogli_bloccando() noexcept {
    if (const HANDLE h = processo_di(m_pid)) ::WaitForSingleObject(h, INFINITE);
    (void)controlla();
}

void Figlio::termina() noexcept {
    if (m_pid <= 0) return;
    if (!e_finito_senza_raccogliere()) {
        {
            std::lock_guard blocco(guardia());
            auto& voce = maniglie()[m_pid];
            // The job ends the child and everything it started; an adopted child has no job.
            if (voce.lavoro)
                ::TerminateJobObject(voce.lavoro.get(), 1);
            else if (voce.processo)
                ::TerminateProcess(voce.processo.get(), 1);
        }
        raccogli_bloccando();
    } else {
        (void)controlla();
    }
    dimentica(std::exchange(m_pid, -1));
}

void Figlio::lascia_andare() noexcept {
    // Windows keeps no zombies: closing our handles lets the child run on by itself, once its job
    // no longer ends it with the last handle. Should that change be refused, the job's handle is
    // kept open for good rather than let it end a child that must outlive us.
    if (m_pid > 0) {
        {
            std::lock_guard blocco(guardia());
            if (const auto it = maniglie().find(m_pid); it != maniglie().end() && it->second.lavoro &&
                                                        !imposta_limiti(it->second.lavoro.get(), 0))
                (void)it->second.lavoro.release();
        }
        dimentica(std::exchange(m_pid, -1));
    }
    m_ingresso.chiudi();
    m_uscita.chiudi();
    m_errori.chiudi();
}

namespace {

// What a reader thread has read so far. The thread owns its pipe and a share of this record, so
// a run may stop waiting for it (a grandchild still holds the pipe) without blocking on it.
struct Lettura {
    std::mutex mutex;
    std::condition_variable finita_cv;
    std::string dati;
    bool finita = false;

    std::string attendi_fino(Orologio::time_point limite) {
        std::unique_lock blocco(mutex);
        finita_cv.wait_until(blocco, limite, [&] { return finita; });
        return dati;
    }
};

std::shared_ptr<Lettura> leggi_in_thread(Fd fd) {
    auto lettura = std::make_shared<Lettura>();
    std::thread([fd = std::move(fd), lettura] {
        char blocco[16384];
        for (;;) {
            const int letti = fd ? ::_read(fd.get(), blocco, sizeof blocco) : 0;
            if (letti <= 0) break;
            std::lock_guard guardia_dati(lettura->mutex);
            lettura->dati.append(blocco, static_cast<std::size_t>(letti));
        }
        std::lock_guard guardia_dati(lettura->mutex);
        lettura->finita = true;
        lettura->finita_cv.notify_all();
    }).detach();
    return lettura;
}

std::unexpected<Errore> tempo_scaduto() {
    return errore(TipoErrore::TempoScaduto, testo_tempo_scaduto());
}

} // namespace

Esito<UscitaGrezza> esegui(const DescrizioneComando& descrizione, const OpzioniEsecuzione& opzioni) {
    const Flussi flussi{opzioni.ingresso ? Flusso::Tubo : Flusso::Nullo, Flusso::Tubo, Flusso::Tubo};
    PROVA_ASSEGNA(figlio, Figlio::avvia(descrizione, flussi));
    const auto inizio = Orologio::now();
    // The input is written by a thread of its own, let go: a child that stops reading, or the end
    // of its tree, makes the write fail and the thread end.
    if (figlio.ingresso())
        std::thread([fd = std::move(figlio.ingresso()), dati = std::string(opzioni.ingresso.value_or(""))] {
            (void)scrivi_tutto(fd.get(), dati);
        }).detach();
    const auto uscita = leggi_in_thread(std::move(figlio.uscita()));
    const auto errori = leggi_in_thread(std::move(figlio.errori()));
    for (;;) {
        if (opzioni.annullamento && opzioni.annullamento->annullato()) {
            figlio.termina();
            return errore(TipoErrore::Annullato,
                          std::string(tr("operazione annullata", "operation cancelled")));
        }
        auto codice = figlio.controlla();
        if (!codice) {
            figlio.termina();
            return std::unexpected(std::move(codice).error());
        }
        if (*codice) break;
        if (Orologio::now() - inizio > opzioni.limite) {
            figlio.termina();
            return tempo_scaduto();
        }
        std::this_thread::sleep_for(intervallo);
    }
    UscitaGrezza risultato;
    risultato.codice = *figlio.codice();
    // A grandchild that still holds an output is not waited for beyond a short drain.
    const auto fine_lettura = Orologio::now() + drenaggio;
    risultato.uscita = uscita->attendi_fino(fine_lettura);
    risultato.errori = errori->attendi_fino(fine_lettura);
    return risultato;
}

} // namespace vrk::processo
