// The file system of this host as the path rules see it.
#include "app/chat/regole/scrittura.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vrk::chat::regole {

namespace {

// Larger files are not settings files; reading them whole is not worth it.
constexpr std::uintmax_t massimo_lettura = 16u * 1024u * 1024u;

class DiscoLocale final : public Disco {
public:
    Canonico canonico(const std::string& percorso) const override {
        namespace fs = std::filesystem;
        std::error_code errore;
        // Examined without following a link first: a dangling link exists, but leads nowhere
        // that could be judged, and a write through it would land who knows where.
        const auto stato = fs::symlink_status(percorso, errore);
        if (errore || !fs::exists(stato)) return {Presenza::Assente, {}};
        auto risolto = fs::canonical(percorso, errore);
        if (errore) return {Presenza::Irrisolvibile, {}};
        return {Presenza::Presente, risolto.string()};
    }

    std::optional<std::string> leggi(const std::string& percorso) const override {
        std::error_code errore;
        const auto dimensione = std::filesystem::file_size(percorso, errore);
        if (errore || dimensione > massimo_lettura) return std::nullopt;
        std::ifstream file(percorso, std::ios::binary);
        if (!file) return std::nullopt;
        std::string contenuto((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) return std::nullopt;
        return contenuto;
    }
};

}  // namespace

const Disco& disco_locale() {
    static const DiscoLocale disco;
    return disco;
}

Luoghi luoghi_locali(std::string_view cartella, std::string_view home) {
    const auto cartelle_sistema = [](std::string_view casa) {
        return percorsi::cartelle_sistema(percorsi::cartelle_con_home(std::string(casa)));
    };
    return Luoghi{cartella, home, disco_locale(), cartelle_sistema};
}

}  // namespace vrk::chat::regole
