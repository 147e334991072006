// A channel between threads: one sending side, one receiving side. The receiver sees the channel
// close when the sender is gone; a send fails once the receiver is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vrk::comune {

namespace interno {

template <class T>
struct StatoCanale {
    std::mutex mutex;
    std::condition_variable segnale;
    std::deque<T> coda;
    bool mittente_vivo = true;
    bool ricevente_vivo = true;
};

}  // namespace interno

template <class T>
class Mittente {
public:
    explicit Mittente(std::shared_ptr<interno::StatoCanale<T>> stato) : m_stato(std::move(stato)) {}
    Mittente(Mittente&&) noexcept = default;
    Mittente& operator=(Mittente&& altro) noexcept {
        if (this != &altro) {
            lascia();
            m_stato = std::move(altro.m_stato);
        }
        return *this;
    }
    Mittente(const Mittente&) = delete;
    Mittente& operator=(const Mittente&) = delete;
    ~Mittente() { lascia(); }

    // False when nobody receives any more: the value is dropped.
    bool invia(T valore) {
        if (!m_stato) return false;
        {
            std::lock_guard blocco(m_stato->mutex);
            if (!m_stato->ricevente_vivo) return false;
            m_stato->coda.push_back(std::move(valore));
        }
        m_stato->segnale.notify_one();
        return true;
    }

private:
    void lascia() {
        if (!m_stato) return;
        {
            std::lock_guard blocco(m_stato->mutex);
            m_stato->mittente_vivo = false;
        }
        m_stato->segnale.notify_all();
        m_stato.reset();
    }

    std::shared_ptr<interno::StatoCanale<T>> m_stato;
};

template <class T>
class Ricevente {
public:
    explicit Ricevente(std::shared_ptr<interno::StatoCanale<T>> stato) : m_stato(std::move(stato)) {}
    Ricevente(Ricevente&&) noexcept = default;
    Ricevente& operator=(Ricevente&& altro) noexcept {
        if (this != &altro) {
            lascia();
            m_stato = std::move(altro.m_stato);
        }
        return *this;
    }
    Ricevente(const Ricevente&) = delete;
    Ricevente& operator=(const Ricevente&) = delete;
    ~Ricevente() { lascia(); }

    // The next value; nothing once the sender is gone and every value has been taken.
    std::optional<T> ricevi() {
        std::unique_lock blocco(m_stato->mutex);
        m_stato->segnale.wait(blocco, [&] { return !m_stato->coda.empty() || !m_stato->mittente_vivo; });
        return prendi();
    }

    // As ricevi, but nothing also when no value came within `attesa`; `chiuso` tells the two apart.
    std::optional<T> ricevi_entro(std::chrono::milliseconds attesa) {
        std::unique_lock blocco(m_stato->mutex);
        m_stato->segnale.wait_for(blocco, attesa,
                                  [&] { return !m_stato->coda.empty() || !m_stato->mittente_vivo; });
        return prendi();
    }

    bool chiuso() {
        std::lock_guard blocco(m_stato->mutex);
        return m_stato->coda.empty() && !m_stato->mittente_vivo;
    }

private:
    std::optional<T> prendi() {
        if (m_stato->coda.empty()) return std::nullopt;
        T valore = std::move(m_stato->coda.front());
        m_stato->coda.pop_front();
        return valore;
    }
    void lascia() {
        if (!m_stato) return;
        std::lock_guard blocco(m_stato->mutex);
        m_stato->ricevente_vivo = false;
        m_stato->coda.clear();
    }

    std::shared_ptr<interno::StatoCanale<T>> m_stato;
};

template <class T>
std::pair<Mittente<T>, Ricevente<T>> crea_canale() {
    auto stato = std::make_shared<interno::StatoCanale<T>>();
    return {Mittente<T>(stato), Ricevente<T>(stato)};
}

}  // namespace vrk::comune
