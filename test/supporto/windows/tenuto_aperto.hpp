// A file held open without sharing, as an antivirus, an indexer or a sync client holds one it is
// reading: let go after a while, or as soon as the holder goes.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace vrk::prova {

class TenutoAperto {
public:
    TenutoAperto(const std::filesystem::path& file, std::chrono::milliseconds per)
        : m_file(::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)),
          m_filo([this, per] {
              std::unique_lock blocco(m_mutex);
              m_fine.wait_for(blocco, per, [this] { return m_basta; });
              if (m_file != INVALID_HANDLE_VALUE) ::CloseHandle(m_file);
          }) {}
    ~TenutoAperto() {
        {
            std::lock_guard blocco(m_mutex);
            m_basta = true;
        }
        m_fine.notify_one();
        m_filo.join();
    }
    TenutoAperto(const TenutoAperto&) = delete;
    TenutoAperto& operator=(const TenutoAperto&) = delete;

    bool aperto() const noexcept { return m_file != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_file;
    std::mutex m_mutex;
    std::condition_variable m_fine;
    bool m_basta = false;
    std::thread m_filo;
};

}  // namespace vrk::prova
