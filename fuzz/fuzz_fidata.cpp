// The trust read of ~/.claude.json two ways: the strict scan must either step aside or give the
// answer of the whole parse. The first line is the folder's key, the rest the file's text.
#include "aiuto.hpp"

#include "app/comune/fidata.hpp"

#include <cstdlib>

using namespace vrk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const auto ingresso = fuzz::come_testo(dati, n);
    const auto fine_chiave = ingresso.find('\n');
    if (fine_chiave == std::string_view::npos) return 0;
    const auto chiave = ingresso.substr(0, fine_chiave);
    const auto testo = ingresso.substr(fine_chiave + 1);
    const auto veloce = comune::leggi_fidata_scorrendo(testo, chiave);
    if (veloce && *veloce != comune::leggi_fidata_intera(testo, chiave)) std::abort();
    return 0;
}
