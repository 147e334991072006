#include "app/comune/file.hpp"
#include "piattaforma/windows/sistema.hpp"

namespace vrk::comune {

std::uint64_t identita_file(const std::string& percorso) {
    // No access rights are needed to read what the file is; the share flags let writers be.
    const auto file = win::handle(::CreateFileW(win::largo_percorso(percorso).c_str(), 0,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(file.get(), &info)) return 0;
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

}  // namespace vrk::comune
