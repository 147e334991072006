// The user of this process's token, as the Windows tests compare it: its identifier's bytes, or
// its text form ("S-1-5-21-…").
#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <sddl.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vrk::prova {

inline std::vector<std::byte> sid_utente() {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD misura = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &misura);
    std::vector<std::byte> record(misura);
    ::GetTokenInformation(token, TokenUser, record.data(), misura, &misura);
    ::CloseHandle(token);
    auto* sid = static_cast<std::byte*>(reinterpret_cast<TOKEN_USER*>(record.data())->User.Sid);
    return {sid, sid + ::GetLengthSid(sid)};
}

inline std::wstring sid_utente_testo() {
    auto sid = sid_utente();
    wchar_t* testo = nullptr;
    ::ConvertSidToStringSidW(sid.data(), &testo);
    std::wstring uscita = testo ? testo : L"";
    ::LocalFree(testo);
    return uscita;
}

}  // namespace vrk::prova
