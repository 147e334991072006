// Native message boxes, confirm boxes and pickers over GTK. The *_async calls run on the UI thread
// and answer through their callback, exactly once; the blocking calls of Dialoghi are for workers:
// they post to the UI thread and wait, and answer "no" when no answer can come.
#pragma once

#include "guscio/guscio.hpp"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::guscio::gtk {

template <class T>
struct Domanda;

enum class TipoScelta { File, Cartella, Salva };

struct RichiestaScelta {
    TipoScelta tipo = TipoScelta::File;
    std::string titolo;
    bool piu_file = false;
    std::vector<FiltroFile> filtri;
    std::optional<std::string> percorso_iniziale;  // a folder, or for Salva a file name too
};

class DialoghiGtk final : public Dialoghi {
public:
    DialoghiGtk() = default;
    DialoghiGtk(const DialoghiGtk&) = delete;
    DialoghiGtk& operator=(const DialoghiGtk&) = delete;

    // The window the boxes belong to; null for none. UI thread.
    void imposta_genitore(GtkWindow* genitore);
    // From now on nothing is asked: open boxes close answering "no", later questions answer it at once.
    void chiudi();

    void messaggio(const std::string& titolo, const std::string& testo) override;
    bool conferma(const RichiestaConferma& richiesta) override;
    std::optional<std::string> scegli_cartella(const std::string& titolo) override;
    std::vector<std::string> scegli_file(const RichiestaFile& richiesta) override;

    void messaggio_async(const std::string& titolo, const std::string& testo, GtkMessageType tipo,
                         std::move_only_function<void()> chiuso);
    void conferma_async(const RichiestaConferma& richiesta, std::move_only_function<void(bool)> risposta);
    // The chosen paths; empty when the customer chose nothing.
    void scegli_async(const RichiestaScelta& richiesta,
                      std::move_only_function<void(std::vector<std::string>)> risposta);

private:
    template <class T>
    T chiedi_dal_worker(std::move_only_function<void(std::move_only_function<void(T)>)> chiedi, T nessuna);

    // Ties a box's answer to its end: whatever closes it answers `nessuna` unless it was answered.
    template <class T>
    Domanda<T>* segui_box(GtkWidget* box, std::move_only_function<void(T)> risposta, T nessuna);
    std::uint64_t ricorda(std::function<void()> annulla);
    void dimentica(std::uint64_t id);

    GtkWindow* m_genitore = nullptr;
    std::atomic<bool> m_chiuso{false};
    // The boxes open now, by id, with the way to close each answering "no". UI thread only.
    std::map<std::uint64_t, std::function<void()>> m_aperti;
    std::uint64_t m_prossimo = 1;
};

// The message and confirm boxes on screen, for the end-to-end tests (WebKitWebDriver cannot press a
// native button): each one's title, text and the labels of its OK and Cancel buttons (empty where
// it has none). UI thread.
struct BoxAperto {
    std::string titolo, testo, ok, annulla;
};
std::vector<BoxAperto> box_aperti();
// Answers every box on screen as a person would: with its OK button ("ok"), its Cancel button
// ("annulla") or by closing it ("chiudi"). How many there were. UI thread.
int rispondi_ai_box(std::string_view come);

}  // namespace vrk::guscio::gtk
