// A shell without a window for tests: dialogs that answer as told and note what they were
// asked, events kept in memory, and calls whose reply a test can wait for.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/json.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vrk::prova {

class DialoghiFinti : public guscio::Dialoghi {
public:
    bool risposta = false;  // what every confirm box answers

    void messaggio(const std::string&, const std::string&) override {}
    bool conferma(const guscio::RichiestaConferma& richiesta) override {
        std::lock_guard blocco(m_mutex);
        m_conferme.push_back(richiesta);
        return risposta;
    }
    std::optional<std::string> scegli_cartella(const std::string&) override { return std::nullopt; }
    std::vector<std::string> scegli_file(const guscio::RichiestaFile&) override { return {}; }

    std::vector<guscio::RichiestaConferma> conferme() const {
        std::lock_guard blocco(m_mutex);
        return m_conferme;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<guscio::RichiestaConferma> m_conferme;
};

class EventiFinti : public guscio::Eventi {
public:
    void emetti(std::string_view nome, const json& dati) override {
        std::lock_guard blocco(m_mutex);
        m_eventi.emplace_back(std::string(nome), dati);
    }
    std::vector<std::pair<std::string, json>> eventi() const {
        std::lock_guard blocco(m_mutex);
        return m_eventi;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, json>> m_eventi;
};

struct GuscioFinto {
    DialoghiFinti dialoghi;
    EventiFinti eventi;
    guscio::Applicazione app{dialoghi, eventi, std::nullopt};
};

struct Ricevuta {
    bool riuscita = false;
    json valore;
    std::thread::id thread;  // the thread that replied
};

// One call and the future of its reply.
class ChiamataProva {
public:
    ChiamataProva(std::string nome, guscio::Corpo corpo) {
        auto promessa = std::make_shared<std::promise<Ricevuta>>();
        m_futuro = promessa->get_future();
        m_chiamata = guscio::Chiamata{std::move(nome), std::move(corpo),
                                      guscio::Risposta([promessa](bool riuscita, json valore) {
                                          promessa->set_value({riuscita, std::move(valore), std::this_thread::get_id()});
                                      })};
    }

    guscio::Chiamata&& prendi() { return std::move(m_chiamata); }
    // What is left of the call after the dispatcher had it.
    const guscio::Chiamata& resto() const { return m_chiamata; }
    bool arrivata() const { return m_futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // The reply, waiting at most five seconds for it.
    std::optional<Ricevuta> attendi() {
        if (m_futuro.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
        return m_futuro.get();
    }

private:
    guscio::Chiamata m_chiamata;
    std::future<Ricevuta> m_futuro;
};

}  // namespace vrk::prova
