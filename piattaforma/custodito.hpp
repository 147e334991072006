// A value that lives behind its own mutex: the only way to reach it is to lock it.
#pragma once

#include <mutex>
#include <utility>

namespace vrk {

template <class T>
class Custodito {
public:
    // The locked value; the lock is held until this object goes.
    class Bloccato {
    public:
        T& operator*() const noexcept { return *m_valore; }
        T* operator->() const noexcept { return m_valore; }

    private:
        friend class Custodito;
        Bloccato(std::mutex& mutex, T& valore) : m_blocco(mutex), m_valore(&valore) {}
        std::unique_lock<std::mutex> m_blocco;
        T* m_valore;
    };

    Custodito() = default;
    explicit Custodito(T valore) : m_valore(std::move(valore)) {}
    Custodito(const Custodito&) = delete;
    Custodito& operator=(const Custodito&) = delete;

    Bloccato blocca() { return Bloccato(m_mutex, m_valore); }

private:
    std::mutex m_mutex;
    T m_valore{};
};

}  // namespace vrk
