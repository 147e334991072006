#include "app/comandi/tabella.hpp"

#include <limits>

namespace vrk::comandi {

namespace {

static_assert(comandi.size() <= std::numeric_limits<std::uint8_t>::max());

// The table's positions grouped by name length, so that a lookup compares only the names that
// can match; built by the compiler from the rows.
struct IndiceLunghezze {
    std::array<std::uint8_t, comandi.size()> posizioni{};
    std::array<std::uint8_t, nome_massimo + 2> inizio{};  // first entry of each length
};

consteval IndiceLunghezze crea_indice() {
    IndiceLunghezze indice;
    std::size_t k = 0;
    for (std::size_t lunghezza = 0; lunghezza <= nome_massimo; ++lunghezza) {
        indice.inizio[lunghezza] = static_cast<std::uint8_t>(k);
        for (std::size_t i = 0; i < comandi.size(); ++i)
            if (comandi[i].nome.size() == lunghezza) indice.posizioni[k++] = static_cast<std::uint8_t>(i);
    }
    indice.inizio[nome_massimo + 1] = static_cast<std::uint8_t>(k);
    return indice;
}

constexpr IndiceLunghezze indice = crea_indice();

consteval bool nomi_unici() {
    for (std::size_t i = 0; i < comandi.size(); ++i)
        for (std::size_t j = i + 1; j < comandi.size(); ++j)
            if (comandi[i].nome == comandi[j].nome) return false;
    return true;
}
static_assert(nomi_unici());

}  // namespace

const Comando* trova(std::string_view nome) noexcept {
    const std::size_t lunghezza = nome.size();
    if (lunghezza < nome_minimo || lunghezza > nome_massimo) return nullptr;
    for (std::size_t k = indice.inizio[lunghezza]; k < indice.inizio[lunghezza + 1]; ++k) {
        const Comando& comando = comandi[indice.posizioni[k]];
        if (comando.nome == nome) return &comando;
    }
    return nullptr;
}

}  // namespace vrk::comandi
