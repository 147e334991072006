// powershell.exe for the Claude Code lookup's checks: prints VRK_FINTO_USCITA (as UTF-8) on its
// standard output, as the lookup's script prints the paths it found, and appends its own command
// line, one per line, to the file named by VRK_FINTO_REGISTRO, so a test can tell how often and
// how it was started.
#include "variabile.hpp"

#include <windows.h>

#include <string>

namespace {

std::string utf8(const std::wstring& testo) {
    if (testo.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), nullptr, 0, nullptr, nullptr);
    std::string uscita(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), uscita.data(), n, nullptr, nullptr);
    return uscita;
}

void scrivi(HANDLE h, const std::string& testo) {
    DWORD scritti = 0;
    ::WriteFile(h, testo.data(), static_cast<DWORD>(testo.size()), &scritti, nullptr);
}

}  // namespace

int main() {
    if (const auto registro = variabile(L"VRK_FINTO_REGISTRO"); !registro.empty()) {
        const HANDLE file = ::CreateFileW(registro.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            scrivi(file, utf8(::GetCommandLineW()) + "\n");
            ::CloseHandle(file);
        }
    }
    scrivi(::GetStdHandle(STD_OUTPUT_HANDLE), utf8(variabile(L"VRK_FINTO_USCITA")));
    return 0;
}
