// The Windows read rules' table of cases, for a home anywhere: run over the file system in memory
// on every host and over the real disk under Wine. The home holds the work folder "sistema".
#pragma once

#include "app/chat/regole/percorsi.hpp"
#include "piattaforma/percorsi.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vrk::chat::regole {

// The files that the cases read, relative to the home.
inline constexpr std::string_view file_casa_windows[] = {
    "sistema\\note.txt", "sistema\\dati\\vendite.csv", ".ssh\\known_hosts", ".ssh\\id_rsa", "Documenti\\nota.txt",
    "Documenti\\server.pem", ".docker\\config.json", ".kube\\config", ".claude.json", "AppData\\Roaming\\x.json",
    ".config\\gh\\hosts.yml", "altro\\.env", "altro\\README.md", "backup\\prod.env",
};

struct CasoLetturaWindows {
    std::string percorso;
    bool rifiutato;
    Lettura modo = Lettura::Semplice;
};

inline std::vector<CasoLetturaWindows> casi_lettura_windows(const std::string& home) {
    const auto h = [&](std::string_view resto) { return home + "\\" + std::string(resto); };
    std::string maiuscola;
    for (char c : home) maiuscola += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return {
        // Ordinary reads, inside the work folder and out of it.
        {"note.txt", false},
        {"dati\\vendite.csv", false},
        {"dati/vendite.csv", false},
        {h("sistema\\note.txt"), false},
        {h("Documenti\\nota.txt"), false},
        {"~\\Documenti\\nota.txt", false},
        {percorsi::windows::percorso_bash(h("Documenti\\nota.txt")), false},
        {"..\\altro\\README.md", false},
        {h("Documenti\\nota.txt."), false},
        {"\\\\?\\" + h("Documenti\\nota.txt"), false},
        {h("Documenti\\nota.txt:Zone.Identifier"), false},
        {"note.txt::$DATA", false},
        {h("Documenti"), false, Lettura::Ricorsiva},
        {h("Documenti\\*.txt"), false},
        {"..\\altro\\*.md", false},
        // Servers on the network, also the administrative share of this very machine.
        {"\\\\server\\share\\notes.txt", true},
        {"//server/share/notes.txt", true},
        {"\\\\?\\UNC\\server\\share\\notes.txt", true},
        {"\\\\localhost\\C$\\Users\\anna\\.ssh\\known_hosts", true},
        {"\\\\127.0.0.1\\c$\\x.txt", true},
        // Devices.
        {"\\\\.\\pipe\\x", true},
        {h("Documenti\\NUL"), true},
        {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\x", true},
        {"CON", true},
        // A drive without a root: relative to a folder of that drive that only the reader knows.
        {"C:..\\.ssh\\known_hosts", true},
        {"C:..\\.config\\gh\\hosts.yml", true},
        {"C:nota.txt", true},
        {"C:..", true, Lettura::Ricorsiva},
        {"c:", true, Lettura::Ricorsiva},
        // Names as Windows opens them: streams cut off, trailing dots and spaces dropped.
        {h("Documenti\\server.pem::$DATA"), true},
        {h(".ssh::$INDEX_ALLOCATION\\id_rsa"), true},
        {h("Documenti\\server.pem."), true},
        {h("Documenti\\server.pem "), true},
        {h(".ssh.\\id_rsa"), true},
        {h("Documenti\\...\\x"), true},
        // The home's keys and settings, in any letter case and any spelling.
        {h(".ssh\\known_hosts"), true},
        {"\\\\?\\" + h(".ssh\\known_hosts"), true},
        {maiuscola + "\\.SSH\\ID_RSA", true},
        {h("APPDATA\\Roaming\\x.json"), true},
        {h(".docker\\config.json"), true},
        {h(".kube\\config"), true},
        {h(".claude.json"), true},
        {h(".config\\gh\\hosts.yml"), true},
        {h("backup\\prod.env"), true},
        {"..\\altro\\.env", true},
        {percorsi::windows::percorso_bash(h(".ssh\\id_rsa")), true},
        {"~\\.ssh\\id_rsa", true},
        {h(".s?h\\*"), true},
        {h("*\\known_hosts"), true},
        {"..\\a*\\.env", true},
        {home, true, Lettura::Ricorsiva},
        {"C:\\", true, Lettura::Ricorsiva},
    };
}

}  // namespace vrk::chat::regole
