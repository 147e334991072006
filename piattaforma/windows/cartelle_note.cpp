#include "piattaforma/windows/cartelle_note.hpp"

#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace vrk::win {

namespace {

const KNOWNFOLDERID& identificativo(CartellaNota cartella) {
    switch (cartella) {
    case CartellaNota::Profilo:
        return FOLDERID_Profile;
    case CartellaNota::DatiRoaming:
        return FOLDERID_RoamingAppData;
    case CartellaNota::DatiLocali:
        return FOLDERID_LocalAppData;
    case CartellaNota::Scrivania:
        return FOLDERID_Desktop;
    }
    return FOLDERID_Profile;
}

struct LiberaCom {
    void operator()(wchar_t* p) const noexcept { ::CoTaskMemFree(p); }
};

} // namespace

std::optional<std::string> cartella_nota(CartellaNota cartella) {
    wchar_t* grezzo = nullptr;
    // KF_FLAG_DONT_VERIFY: the path is wanted even when the folder has not been made yet; the
    // callers make what they write into.
    const HRESULT esito =
        ::SHGetKnownFolderPath(identificativo(cartella), KF_FLAG_DONT_VERIFY, nullptr, &grezzo);
    const std::unique_ptr<wchar_t, LiberaCom> percorso(grezzo);
    if (FAILED(esito) || !percorso) return std::nullopt;
    auto testo = percorsi::windows::normalizza_percorso(stretto(percorso.get()));
    if (testo.empty()) return std::nullopt;
    return testo;
}

} // namespace vrk::win
