// The two halves of the private access list that work on memory alone: building the list and
// judging a list that was read. Split from the file calls so that they are tested apart from the
// file system (which, under Wine, keeps no access list of its own).
#pragma once

#include "piattaforma/esito.hpp"

#include <windows.h>

#include <cstddef>
#include <span>
#include <vector>

namespace vrk::privato::win {

// A list with exactly two entries granting all file rights, first to `utente`, then to
// `sistema`; both inherited by files and subfolders when `ereditabile`.
Esito<std::vector<std::byte>> lista_privata(PSID utente, PSID sistema, bool ereditabile);

// True when the owner (who may rewrite the list at any time) is none of the `ammessi`, or when an
// entry that allows access, conditionally or not, is not inherit-only and grants a right that
// counts names someone else; an allowing entry that does not name its trustee where a plain one
// does (object, compound or unknown kinds) counts whoever it names. A missing list (everyone)
// counts as access.
bool concede_ad_altri(PSID proprietario, const ACL* lista, std::span<const PSID> ammessi);

} // namespace vrk::privato::win

namespace vrk::privato::win {

// A security descriptor holding the private list, protected from what the parent folder would
// hand down, so that a file or folder is created private instead of restricted afterwards.
class DescrittorePrivato {
public:
    static Esito<DescrittorePrivato> crea(bool ereditabile);
    // For CreateFileW or CreateDirectoryW; valid while this object lives, handles not inherited.
    SECURITY_ATTRIBUTES attributi() noexcept {
        return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &m_descrittore, FALSE};
    }

private:
    DescrittorePrivato() = default;
    std::vector<std::byte> m_lista;  // the descriptor points into it; the buffer survives a move
    SECURITY_DESCRIPTOR m_descrittore{};
};

} // namespace vrk::privato::win
