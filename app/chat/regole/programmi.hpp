// What the command rules know of programs: which ones the guard rails shut, which ones run the
// rest of their words as a command, what each one does with its operands and options, which
// variables and Git settings make a program run another, and which names in code that cannot be
// read are the reserved places. Data for esame.cpp, in one place so that a row is easy to check.
#pragma once

#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace vrk::chat::regole::programmi {

inline bool tra(std::string_view nome, std::span<const std::string_view> elenco) {
    return std::find(elenco.begin(), elenco.end(), nome) != elenco.end();
}

// Programs that ask for a password and run what follows as another user.
inline constexpr auto programmi_password = std::to_array<std::string_view>({"sudo", "su", "doas", "pkexec", "runuser", "sudoedit", "run0", "runas"});
// The user's service manager, timed jobs and their Mac and Windows twins.
inline constexpr auto programmi_servizi = std::to_array<std::string_view>({"systemctl", "systemd-run", "loginctl", "crontab", "at", "batch", "atrm", "launchctl", "schtasks"});
// The keychains of the systems.
inline constexpr auto programmi_chiavi = std::to_array<std::string_view>({"cmdkey", "vaultcmd"});
inline constexpr auto azioni_security = std::to_array<std::string_view>({"find-generic-password", "find-internet-password", "dump-keychain", "export", "find-certificate"});
// Programs that talk to the session's message bus, where the service manager listens.
inline constexpr auto programmi_bus = std::to_array<std::string_view>({"busctl", "dbus-send", "gdbus", "qdbus"});
inline constexpr auto programmi_shell = std::to_array<std::string_view>({"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash", "fish", "csh", "tcsh", "rbash"});
// Interpreters whose code is opaque to these rules.
inline constexpr auto programmi_codice = std::to_array<std::string_view>({
    "python", "python2", "python3", "pypy", "pypy3", "node", "nodejs", "perl", "ruby", "php", "lua", "rscript", "osascript", "deno", "bun", "tclsh", "pwsh", "powershell", "awk", "gawk", "mawk", "nawk",
});

// A wrapper runs the rest of its words as a command, after its own options.
struct Involucro {
    std::string_view nome;
    std::string_view valori;                 // short options that take a value
    std::array<std::string_view, 4> lunghe;  // long options that take a value (empty ones unused)
    std::size_t posizionali;                 // its own words before the command (timeout's duration)
};
inline constexpr auto involucri = std::to_array<Involucro>({
    {"nice", "n", {"adjustment"}, 0},
    {"nohup", "", {}, 0},
    {"timeout", "sk", {"signal", "kill-after"}, 1},
    {"stdbuf", "ioe", {"input", "output", "error"}, 0},
    {"setsid", "", {}, 0},
    {"exec", "a", {}, 0},
    {"builtin", "", {}, 0},
    {"ionice", "cnp", {"class", "classdata", "pid"}, 0},
    {"chrt", "", {}, 1},
    {"taskset", "", {}, 1},
    {"unbuffer", "", {}, 0},
    {"caffeinate", "tw", {}, 0},
    {"coproc", "", {}, 0},
    {"busybox", "", {}, 0},
    {"strace", "oesSpPuEaIbX", {"output"}, 0},
    {"ltrace", "oesSpPuEaIbXn", {"output"}, 0},
    {"valgrind", "", {}, 0},
});

// What a program does with its operands.
enum class Ruolo : std::uint8_t {
    Legge,        // reads them (also the default for programs not listed)
    Nessuno,      // takes text, not files
    Scrive,       // writes them (touch, mkdir, tee, truncate)
    Cancella,     // removes them (rm, rmdir, unlink, shred)
    Copia,        // reads all but the last, writes the last (cp, install, rsync, scp)
    Sposta,       // moves all but the last (whole), writes the last (mv)
    Collega,      // makes the last a link to the others (ln)
    PrimoTesto,   // the first operand is a pattern or a program text, the rest are read (grep, sed, jq)
    PrimoModo,    // the first operand is a mode or an owner, the rest are written (chmod, chown)
    PrimoScritto, // the first operand is written, the rest are read (zip, sqlite3)
};

struct Programma {
    std::string_view nome;
    Ruolo ruolo;
    std::string_view valori = "";     // short options that take a value
    std::string_view scrive = "";     // short options whose value is a file written
    std::string_view legge = "";      // short options whose value is a file read
    std::string_view ricorsive = "";  // short options that make it take whole folders
    std::string_view segue = "";      // short options that follow links
    std::string_view segue_lunghe = "";  // long options that follow links, between spaces
    std::string_view testo = "";      // short options whose value is the pattern or program text
    bool tutto = false;               // it always takes whole folders
};
// clang-format off
inline constexpr auto programmi = std::to_array<Programma>({
    {"cat", Ruolo::Legge},
    {"head", Ruolo::Legge, "nc"},
    {"tail", Ruolo::Legge, "ncsF"},
    {"ls", Ruolo::Legge, "IwT", "", "", "", "L", " dereference "},
    {"du", Ruolo::Legge, "dBtX", "", "X", "", "L", " dereference "},
    {"tree", Ruolo::Legge, "LPIoH", "o", "", "", "l", " "},
    {"wc", Ruolo::Legge},
    {"file", Ruolo::Legge, "mFe", "", "m"},
    {"stat", Ruolo::Legge, "cf", "", "", "", "L", " dereference "},
    {"diff", Ruolo::Legge, "IFLSxX", "", "X"},
    {"sort", Ruolo::Legge, "tkSToy", "o", "", "", "", "", ""},
    {"cut", Ruolo::Legge, "dfcb"},
    {"grep", Ruolo::PrimoTesto, "efABCmdD", "", "f", "rR", "R", " dereference-recursive ", "e"},
    {"egrep", Ruolo::PrimoTesto, "efABCmdD", "", "f", "rR", "R", " dereference-recursive ", "e"},
    {"fgrep", Ruolo::PrimoTesto, "efABCmdD", "", "f", "rR", "R", " dereference-recursive ", "e"},
    {"rgrep", Ruolo::PrimoTesto, "efABCmdD", "", "f", "", "R", " dereference-recursive ", "e", true},
    {"rg", Ruolo::PrimoTesto, "efgtTmABCMrjE", "", "f", "", "L", " follow ", "e", true},
    {"ag", Ruolo::PrimoTesto, "GgmABCp", "", "p", "", "f", " follow ", "", true},
    {"ack", Ruolo::PrimoTesto, "gmABC", "", "", "", "", " follow ", "", true},
    {"jq", Ruolo::PrimoTesto, "fL", "", "f"},
    {"yq", Ruolo::PrimoTesto},
    {"sed", Ruolo::PrimoTesto, "eflsi", "", "f", "", "", "", "e"},
    {"uniq", Ruolo::Legge, "fsw"},
    {"cp", Ruolo::Copia, "tS", "t", "", "rRa", "L", " dereference "},
    {"install", Ruolo::Copia, "tmogS", "t"},
    {"rsync", Ruolo::Copia, "efT", "", "", "ra", "L", " copy-links copy-dirlinks "},
    {"scp", Ruolo::Copia, "cFiJlloPS", "", "Fi", "r"},
    {"mv", Ruolo::Sposta, "tS", "t"},
    {"ln", Ruolo::Collega, "tS", "t"},
    {"rm", Ruolo::Cancella, "", "", "", "rR"},
    {"rmdir", Ruolo::Cancella},
    {"unlink", Ruolo::Cancella},
    {"shred", Ruolo::Cancella, "nsu"},
    {"touch", Ruolo::Scrive, "rdt", "", "r"},
    {"mkdir", Ruolo::Scrive, "m"},
    {"mkfifo", Ruolo::Scrive, "m"},
    {"tee", Ruolo::Scrive},
    {"truncate", Ruolo::Scrive, "sr", "", "r"},
    {"chmod", Ruolo::PrimoModo, "", "", "", "R"},
    {"chown", Ruolo::PrimoModo, "", "", "", "R"},
    {"chgrp", Ruolo::PrimoModo, "", "", "", "R"},
    {"gzip", Ruolo::Legge, "S"},
    {"gunzip", Ruolo::Legge, "S"},
    {"bzip2", Ruolo::Legge},
    {"xz", Ruolo::Legge},
    {"zstd", Ruolo::Legge, "o", "o"},
    {"zip", Ruolo::PrimoScritto, "bnPtx", "", "", "r"},
    {"unzip", Ruolo::Legge, "dxP", "d"},
    {"sqlite3", Ruolo::PrimoScritto, "", "", "", "", "", "", ""},
    {"iconv", Ruolo::Legge, "fto", "o"},
    {"pandoc", Ruolo::Legge, "otfFrwVMc", "o"},
    {"curl", Ruolo::Nessuno, "oTKdFHuAXeEbcwmrxyYzD", "ocD", "TK"},
    {"wget", Ruolo::Nessuno, "OoaiPUeTtwQ", "Ooa", "i"},
    {"echo", Ruolo::Nessuno},
    {"printf", Ruolo::Nessuno, "v"},
    {"true", Ruolo::Nessuno},
    {"false", Ruolo::Nessuno},
    {":", Ruolo::Nessuno},
    {"sleep", Ruolo::Nessuno},
    {"seq", Ruolo::Nessuno, "fs"},
    {"expr", Ruolo::Nessuno},
    {"test", Ruolo::Nessuno},
    {"[", Ruolo::Nessuno},
    {"kill", Ruolo::Nessuno},
    {"pkill", Ruolo::Nessuno},
    {"killall", Ruolo::Nessuno},
    {"basename", Ruolo::Nessuno},
    {"dirname", Ruolo::Nessuno},
    {"yes", Ruolo::Nessuno},
    {"id", Ruolo::Nessuno},
    {"whoami", Ruolo::Nessuno},
    {"hostname", Ruolo::Nessuno},
    {"uname", Ruolo::Nessuno},
    {"date", Ruolo::Nessuno, "dfrI", "", "fr"},
    {"pwd", Ruolo::Nessuno},
    {"printenv", Ruolo::Nessuno},
    {"tr", Ruolo::Nessuno},
    {"bc", Ruolo::Nessuno},
    {"cal", Ruolo::Nessuno},
    {"which", Ruolo::Nessuno},
    {"type", Ruolo::Nessuno},
    {"wait", Ruolo::Nessuno},
    {"read", Ruolo::Nessuno, "adinNptu"},
    {"unset", Ruolo::Nessuno},
    {"set", Ruolo::Nessuno},
    {"shift", Ruolo::Nessuno},
    {"exit", Ruolo::Nessuno},
    {"return", Ruolo::Nessuno},
    {"export", Ruolo::Nessuno},
    {"declare", Ruolo::Nessuno},
    {"typeset", Ruolo::Nessuno},
    {"local", Ruolo::Nessuno},
    {"readonly", Ruolo::Nessuno},
    {"shopt", Ruolo::Nessuno},
    {"getopts", Ruolo::Nessuno},
    {"let", Ruolo::Nessuno},
    {"jobs", Ruolo::Nessuno},
    {"ps", Ruolo::Nessuno},
    {"uptime", Ruolo::Nessuno},
    {"nproc", Ruolo::Nessuno},
    {"tput", Ruolo::Nessuno},
    {"clear", Ruolo::Nessuno},
    {"mktemp", Ruolo::Nessuno, "p"},
    {"ssh", Ruolo::Nessuno, "bcDEeFIiJLlmOoPpQRSWw", "E", "Fi"},
    {"npm", Ruolo::Nessuno},
    {"pip", Ruolo::Nessuno},
    {"pip3", Ruolo::Nessuno},
    {"make", Ruolo::Nessuno, "CfIjlow", "", "f"},
});
// clang-format on

// Long options whose value is a file written, for every program; also accepted shortened, as
// their parsers do (--out for --output).
inline constexpr auto lunghe_scritte = std::to_array<std::string_view>({"output", "output-file", "output-document", "outfile", "target-directory", "log-file", "directory-prefix", "output-dir"});
// Long options whose value is a file read.
inline constexpr auto lunghe_lette = std::to_array<std::string_view>({"file", "files0-from", "from-file", "to-file", "reference", "upload-file", "config", "arg-file", "post-file", "input-file", "rcfile", "init-file", "exclude-from", "include-from", "slurpfile", "rawfile"});

inline const Programma* programma(std::string_view nome) {
    for (const auto& p : programmi)
        if (p.nome == nome) return &p;
    return nullptr;
}

// Variables that make a program run a command of their value: judged as that command.
inline constexpr auto variabili_comando = std::to_array<std::string_view>({"PAGER", "GIT_PAGER", "MANPAGER", "SYSTEMD_PAGER", "EDITOR", "VISUAL", "GIT_EDITOR", "GIT_SEQUENCE_EDITOR", "SUDO_EDITOR"});
// Variables that make a program load or run something else, whatever their value looks like.
inline constexpr auto variabili_vietate = std::to_array<std::string_view>({
    "LD_PRELOAD", "LD_LIBRARY_PATH", "LD_AUDIT", "DYLD_INSERT_LIBRARIES", "DYLD_LIBRARY_PATH", "BASH_ENV", "ENV", "SHELLOPTS", "BASHOPTS", "PS1", "PS2", "PS4", "PROMPT_COMMAND", "IFS", "HOME", "ZDOTDIR", "XDG_CONFIG_HOME",
    "GIT_SSH", "GIT_SSH_COMMAND", "GIT_ASKPASS", "SSH_ASKPASS", "SUDO_ASKPASS", "GIT_EXTERNAL_DIFF", "GIT_PROXY_COMMAND", "GIT_EXEC_PATH", "GIT_TEMPLATE_DIR", "GIT_CONFIG", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT",
    "NODE_OPTIONS", "NODE_PATH", "PYTHONPATH", "PYTHONSTARTUP", "PYTHONHOME", "PERL5OPT", "PERL5LIB", "PERLLIB", "RUBYOPT", "RUBYLIB", "LESSOPEN", "LESSCLOSE", "BROWSER", "NPM_CONFIG_SCRIPT_SHELL", "npm_config_script_shell",
});
inline constexpr auto inizi_vietati = std::to_array<std::string_view>({"GIT_CONFIG_KEY_", "GIT_CONFIG_VALUE_", "BASH_FUNC_", "LD_", "DYLD_"});

// Git settings whose value is a command or a file of commands that Git runs by itself.
inline constexpr auto chiavi_git_esatte = std::to_array<std::string_view>({
    "core.pager", "core.sshcommand", "core.fsmonitor", "core.hookspath", "core.editor", "core.askpass", "core.gitproxy", "core.alternaterefscommand", "credential.helper", "diff.external", "sequence.editor", "gpg.program", "gpg.x509.program", "gpg.ssh.program", "gpg.ssh.defaultkeycommand", "include.path", "uploadpack.packobjectshook", "protocol.allow", "protocol.ext.allow", "safe.directory", "core.worktree", "init.templatedir",
});
inline constexpr auto fini_git = std::to_array<std::string_view>({".pager", ".textconv", ".command", ".clean", ".smudge", ".process", ".driver", ".helper", ".program", ".path", ".uploadpack", ".receivepack", ".proxy", ".cmd", ".sshcommand"});
inline constexpr auto inizi_git = std::to_array<std::string_view>({"alias.", "pager.", "includeif.", "filter.", "difftool.", "mergetool.", "man."});

inline bool chiave_git_pericolosa(std::string_view chiave) {
    const auto k = testo::minuscolo_ascii(chiave);
    if (tra(k, chiavi_git_esatte)) return true;
    if (std::any_of(inizi_git.begin(), inizi_git.end(), [&](std::string_view i) { return k.starts_with(i); })) return true;
    return std::any_of(fini_git.begin(), fini_git.end(), [&](std::string_view f) { return k.ends_with(f); });
}

// Paths in code that these rules cannot read (python -c, node -e, awk programs, heredocs given
// to interpreters): the reserved places it names. Program names are not looked for: in code they
// are as often data (a list of commands, a log to search) as calls.
struct NomeNelCodice {
    std::string_view nome;
    std::string_view chiave;  // a key of the refusal table
};
inline constexpr auto nomi_nel_codice = std::to_array<NomeNelCodice>({
    {".config/dorvanta", "chiavi"}, {"find-generic-password", "chiavi"}, {"dump-keychain", "chiavi"}, {"dorvanta/controllo", "freni"},
    {"regole_apprese", "regole"}, {".vrk/impara", "regole"}, {"approvazioni.md", "registro"}, {".claude/settings", "claude"}, {".claude/hooks", "claude"},
    {"dangerously-skip-permissions", "kit"}, {".ssh/", "lettura"}, {".aws/", "lettura"}, {".gnupg", "lettura"}, {"id_rsa", "lettura"},
    {"id_ed25519", "lettura"}, {".netrc", "lettura"}, {".git-credentials", "lettura"}, {".claude.json", "lettura"}, {".bashrc", "riservata"},
    {".bash_profile", "riservata"}, {".zshrc", "riservata"},
});

// The Windows forms of the protected folders: with their backslashes they can only be paths.
inline constexpr auto letterali_windows = std::to_array<std::pair<std::string_view, std::string_view>>({
    {".config\\dorvanta", "chiavi"}, {"storedcredential", "chiavi"}, {"dorvanta\\controllo", "freni"}, {".vrk\\impara\\", "regole"}, {".kit\\", "kit"}, {".claude\\settings", "claude"}, {".claude\\hooks", "claude"}, {"currentversion\\run", "moduli"},
});

}  // namespace vrk::chat::regole::programmi
