// claude.exe for the Windows runner's checks: runs the fake Claude Code (test/finti/claude, a Node
// script) on a Node program, both named by VRK_FINTO_NODE and VRK_FINTO_SCRIPT, with this
// program's own arguments as they were written, its standard handles and its environment, and
// exits with the script's exit code. Started in the runner's job, so the script's Node is too.
#include "variabile.hpp"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The command line after the program's own name, as Windows reads that name: up to the closing
// quote when it begins with one, else up to the first blank.
const wchar_t* dopo_il_programma(const wchar_t* riga) {
    if (*riga == L'"') {
        ++riga;
        while (*riga && *riga != L'"') ++riga;
        if (*riga) ++riga;
    } else {
        while (*riga && *riga != L' ' && *riga != L'\t') ++riga;
    }
    return riga;
}

}  // namespace

int main() {
    const auto node = variabile(L"VRK_FINTO_NODE");
    const auto script = variabile(L"VRK_FINTO_SCRIPT");
    if (node.empty() || script.empty()) {
        std::fputws(L"claude finto: VRK_FINTO_NODE and VRK_FINTO_SCRIPT are needed\n", stderr);
        return 2;
    }
    std::wstring riga = L"\"" + node + L"\" \"" + script + L"\"" + dopo_il_programma(::GetCommandLineW());

    STARTUPINFOW avvio{};
    avvio.cb = sizeof(avvio);
    avvio.dwFlags = STARTF_USESTDHANDLES;
    avvio.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    avvio.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    avvio.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {avvio.hStdInput, avvio.hStdOutput, avvio.hStdError})
        if (h && h != INVALID_HANDLE_VALUE) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    PROCESS_INFORMATION processo{};
    if (!::CreateProcessW(node.c_str(), riga.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &avvio, &processo)) {
        std::fwprintf(stderr, L"claude finto: Node did not start (%lu)\n", ::GetLastError());
        return 2;
    }
    ::CloseHandle(processo.hThread);
    ::WaitForSingleObject(processo.hProcess, INFINITE);
    DWORD codice = 1;
    ::GetExitCodeProcess(processo.hProcess, &codice);
    ::CloseHandle(processo.hProcess);
    return static_cast<int>(codice);
}
