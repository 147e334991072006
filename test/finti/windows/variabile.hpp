// What the fakes of this folder share: a variable of their environment as UTF-16 text.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring variabile(const wchar_t* nome) {
    std::wstring valore(32768, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(nome, valore.data(), static_cast<DWORD>(valore.size()));
    valore.resize(n < valore.size() ? n : 0);
    return valore;
}
