#include "piattaforma/percorsi.hpp"

#include "piattaforma/ambiente.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

namespace vrk::percorsi {

std::string apici_sh(std::string_view testo) { return testo::sostituisci_tutto(testo, "'", "'\\''"); }

namespace {

// Collapses every run of `sep` into one.
std::string comprimi(std::string_view testo, char sep) {
    std::string uscita;
    uscita.reserve(testo.size());
    for (char c : testo)
        if (c != sep || uscita.empty() || uscita.back() != sep) uscita += c;
    return uscita;
}

std::vector<std::string> componenti(std::string_view normalizzato, char sep, bool minuscole) {
    std::vector<std::string> uscita;
    for (auto pezzo : testo::dividi(normalizzato, sep)) {
        if (pezzo.empty() || pezzo == ".") continue;
        uscita.push_back(minuscole ? unicode::minuscolo(pezzo) : std::string(pezzo));
    }
    return uscita;
}

bool inizia_con(const std::vector<std::string>& percorso, const std::vector<std::string>& cartella) {
    if (cartella.empty() || percorso.size() < cartella.size()) return false;
    for (std::size_t i = 0; i < cartella.size(); ++i)
        if (percorso[i] != cartella[i]) return false;
    return true;
}

std::string unisci(std::string_view base, std::span<const std::string_view> parti, char sep) {
    std::string risultato(base);
    while (!risultato.empty() && risultato.back() == sep) risultato.pop_back();
    if (sep == '\\' && risultato.size() == 2 && risultato[1] == ':') risultato += sep;
    if (risultato.empty() && !base.empty() && base.front() == sep) risultato = std::string(1, sep);
    for (auto parte : parti) {
        while (!parte.empty() && parte.front() == sep) parte.remove_prefix(1);
        while (!parte.empty() && parte.back() == sep) parte.remove_suffix(1);
        if (parte.empty()) continue;
        if (risultato.empty() || risultato.back() != sep) risultato += sep;
        risultato.append(parte);
    }
    return risultato;
}

}  // namespace

namespace windows {

std::string normalizza_percorso(std::string_view testo) {
    std::string t(testo::taglia(testo));
    for (char& c : t)
        if (c == '/') c = '\\';
    const bool di_rete = t.size() > 1 && t[0] == '\\' && t[1] == '\\';
    t = comprimi(t, '\\');
    if (di_rete) t.insert(t.begin(), '\\');
    while (t.size() > 3 && t.back() == '\\') t.pop_back();
    return t;
}

std::string unisci_percorso(std::string_view base, std::span<const std::string_view> parti) {
    return unisci(base, parti, '\\');
}

std::vector<std::string> componenti_percorso(std::string_view percorso) {
    return componenti(normalizza_percorso(percorso), '\\', true);
}

bool dentro_cartella(std::string_view percorso, std::string_view cartella) {
    return inizia_con(componenti_percorso(percorso), componenti_percorso(cartella));
}

bool e_assoluto(std::string_view p) {
    return p.size() >= 3 && testo::e_lettera_ascii(p[0]) && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
}

std::string chiave_percorso(std::string_view percorso) {
    return unicode::minuscolo(normalizza_percorso(percorso));
}

std::string togli_prefisso_esteso(std::string_view p) {
    if (p.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(p.substr(8));
    if (p.starts_with("\\\\?\\") && p.size() >= 6 && testo::e_lettera_ascii(p[4]) && p[5] == ':')
        return std::string(p.substr(4));
    return std::string(p);
}

namespace {

// Just past the separator that ends `p`'s component starting at `da`; the end of `p` when none does.
std::size_t dopo_componente(std::string_view p, std::size_t da) {
    const auto fine = p.find_first_of("\\/", da);
    return fine == std::string_view::npos ? p.size() : fine + 1;
}

bool ha_unita(std::string_view p, std::size_t da) {
    return p.size() >= da + 2 && testo::e_lettera_ascii(p[da]) && p[da + 1] == ':';
}

bool e_separatore(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::size_t lunghezza_radice(std::string_view p) {
    const auto separatore_a = [&](std::size_t i) { return i < p.size() && e_separatore(p[i]); };
    if (p.starts_with("\\\\?\\") || p.starts_with("\\\\.\\")) {
        if (p.substr(4).starts_with("UNC\\")) return std::min(p.size(), dopo_componente(p, dopo_componente(p, 8)));
        if (ha_unita(p, 4)) return separatore_a(6) ? 7 : 6;
        return dopo_componente(p, 4);  // a volume or a device name
    }
    if (separatore_a(0) && separatore_a(1)) return std::min(p.size(), dopo_componente(p, dopo_componente(p, 2)));
    if (ha_unita(p, 0)) return separatore_a(2) ? 3 : 2;
    return separatore_a(0) ? 1 : 0;
}

std::string forma_estesa(std::string_view p) {
    if (p.size() < lunghezza_estesa || p.starts_with("\\\\?\\") || p.starts_with("\\\\.\\") ||
        testo::taglia(p).size() != p.size())
        return std::string(p);
    const bool di_rete = e_separatore(p[0]) && e_separatore(p[1]);
    if (!di_rete && !e_assoluto(p)) return std::string(p);
    const std::string normale = normalizza_percorso(p);
    for (auto parte : testo::dividi(std::string_view(normale).substr(lunghezza_radice(normale)), '\\'))
        if (parte.empty() || parte == "." || parte == ".." || parte.back() == '.' || parte.back() == ' ')
            return std::string(p);
    return di_rete ? "\\\\?\\UNC\\" + normale.substr(2) : "\\\\?\\" + normale;
}

std::vector<std::string> cartelle_sistema(const AmbienteUtente& a) {
    std::vector<std::string> uscita;
    for (const auto* campo : {&a.systemroot, &a.programfiles, &a.programfiles_x86, &a.programdata}) {
        auto normale = normalizza_percorso(*campo);
        if (!normale.empty()) uscita.push_back(std::move(normale));
    }
    return uscita;
}

std::string barre_avanti(std::string_view testo) {
    std::string t(testo);
    for (char& c : t)
        if (c == '\\') c = '/';
    return t;
}

std::string percorso_bash(std::string_view p) {
    if (p.size() >= 2 && testo::e_lettera_ascii(p[0]) && p[1] == ':') {
        std::string uscita = "/";
        uscita += testo::minuscola_ascii(p[0]);
        auto resto = p.substr(2);
        while (!resto.empty() && (resto.front() == '/' || resto.front() == '\\')) resto.remove_prefix(1);
        if (!resto.empty()) {
            uscita += '/';
            uscita += barre_avanti(resto);
        }
        return uscita;
    }
    return barre_avanti(p);
}

AmbienteUtente cerca_cartelle_programmi() {
    const auto leggi = [](const char* nome) { return variabile_non_vuota(nome); };
    AmbienteUtente a;
    if (auto profilo = leggi("USERPROFILE"))
        a.home = *profilo;
    else
        a.home = leggi("HOMEDRIVE").value_or("") + leggi("HOMEPATH").value_or("");
    a.path = leggi("PATH").value_or("");
    a.appdata = leggi("APPDATA").value_or(a.home + "\\AppData\\Roaming");
    a.localappdata = leggi("LOCALAPPDATA").value_or(a.home + "\\AppData\\Local");
    a.programfiles = leggi("ProgramFiles").value_or("C:\\Program Files");
    a.programfiles_x86 = leggi("ProgramFiles(x86)").value_or("C:\\Program Files (x86)");
    a.programdata = leggi("ProgramData").value_or("C:\\ProgramData");
    a.systemroot = leggi("SystemRoot").value_or("C:\\Windows");
    a.username = leggi("USERNAME").value_or("");
    a.userdomain = leggi("USERDOMAIN").value_or("");
    return a;
}

AmbienteUtente cartelle_con_home(std::string home) {
    auto a = cerca_cartelle_programmi();
    a.home = std::move(home);
    return a;
}

}  // namespace windows

namespace posix {

std::string normalizza_percorso(std::string_view testo) {
    std::string t = comprimi(testo::taglia(testo), '/');
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    return t;
}

std::string unisci_percorso(std::string_view base, std::span<const std::string_view> parti) {
    return unisci(base, parti, '/');
}

std::vector<std::string> componenti_percorso(std::string_view percorso) {
    return componenti(normalizza_percorso(percorso), '/', false);
}

bool dentro_cartella(std::string_view percorso, std::string_view cartella) {
    return inizia_con(componenti_percorso(percorso), componenti_percorso(cartella));
}

bool e_assoluto(std::string_view p) { return !p.empty() && p.front() == '/'; }

std::string chiave_percorso(std::string_view percorso) { return normalizza_percorso(percorso); }

std::vector<std::string> cartelle_sistema(const AmbienteUtente& a) {
    static constexpr auto fisse = std::to_array<std::string_view>(
        {"/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/libexec", "/opt", "/proc",
         "/root", "/run", "/sbin", "/snap", "/srv", "/sys", "/usr", "/var"});
    // Every fixed folder is one component below the root, so the home's first component decides.
    const auto home = componenti_percorso(a.home);
    std::vector<std::string> uscita;
    uscita.reserve(fisse.size());
    for (auto cartella : fisse)
        if (home.empty() || home.front() != cartella.substr(1)) uscita.emplace_back(cartella);
    return uscita;
}

}  // namespace posix

std::string cartella_home() { return cerca_cartelle_programmi().home; }

}  // namespace vrk::percorsi
