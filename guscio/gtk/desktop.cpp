#include "guscio/desktop.hpp"

#include "guscio/configurazione.hpp"
#include "guscio/contenuti.hpp"
#include "guscio/gtk/apertura.hpp"
#include "guscio/gtk/dialoghi.hpp"
#include "guscio/gtk/finestra_gtk.hpp"
#include "guscio/gtk/menu.hpp"
#include "guscio/gtk/ui.hpp"
#include "guscio/navigazione.hpp"
#include "guscio/ponte.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace vrk::guscio {

namespace {

#ifdef NDEBUG
constexpr bool sviluppo = false;
#else
constexpr bool sviluppo = true;  // developer tools and the context menu, in debug builds only
#endif

const char* const origini_script[] = {"app://localhost/*", nullptr};

std::string campo_testo(const json& oggetto, std::string_view chiave) {
    if (!oggetto.is_object()) return {};
    const auto it = oggetto.find(chiave);
    return it != oggetto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool campo_vero(const json& oggetto, std::string_view chiave) {
    if (!oggetto.is_object()) return false;
    const auto it = oggetto.find(chiave);
    return it != oggetto.end() && it->is_boolean() && it->get<bool>();
}

std::vector<FiltroFile> filtri_pagina(const json& argomenti) {
    std::vector<FiltroFile> filtri;
    if (!argomenti.is_object() || !argomenti.contains("filtri") || !argomenti["filtri"].is_array()) return filtri;
    for (const auto& f : argomenti["filtri"]) {
        FiltroFile filtro{campo_testo(f, "nome"), {}};
        if (f.is_object() && f.contains("estensioni") && f["estensioni"].is_array())
            for (const auto& e : f["estensioni"])
                if (e.is_string()) filtro.modelli.push_back("*." + e.get<std::string>());
        filtri.push_back(std::move(filtro));
    }
    return filtri;
}

GtkMessageType tipo_messaggio(std::string_view tipo) {
    if (tipo == "warning") return GTK_MESSAGE_WARNING;
    if (tipo == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

// The page stays light whatever the system's setting; WebKit reads the page's colour scheme from
// the GTK theme too.
void tema_chiaro() {
    GtkSettings* impostazioni = gtk_settings_get_default();
    if (!impostazioni) return;
    g_object_set(impostazioni, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    gchar* nome = nullptr;
    g_object_get(impostazioni, "gtk-theme-name", &nome, nullptr);
    gtk::GTesto tema(nome);
    if (tema && testo::minuscolo_ascii(tema.get()).find("dark") != std::string::npos)
        g_object_set(impostazioni, "gtk-theme-name", "Adwaita", nullptr);
}

// GTK_THEME=Adwaita:dark would override the settings above; its variant is dropped before the
// toolkit reads it.
void togli_variante_scura() {
    const auto tema = variabile("GTK_THEME");
    if (!tema) return;
    const auto due_punti = tema->find(':');
    if (due_punti == std::string::npos) return;
    ::setenv("GTK_THEME", tema->substr(0, due_punti).c_str(), 1);
}

// The mark beside the executable; a window without it just has no icon of its own.
void metti_icona(GtkWindow* finestra) {
    gchar* eseguibile = g_file_read_link("/proc/self/exe", nullptr);
    if (!eseguibile) return;
    gchar* cartella = g_path_get_dirname(eseguibile);
    gchar* icona = g_build_filename(cartella, std::string(configurazione::icona_finestra).c_str(), nullptr);
    if (!gtk_window_set_icon_from_file(finestra, icona, nullptr))
        std::fprintf(stderr, "guscio: the window icon %s could not be read\n", icona);
    g_free(icona);
    g_free(cartella);
    g_free(eseguibile);
}

}  // namespace

struct Desktop::Nativo : std::enable_shared_from_this<Nativo> {
    class EventiGtk final : public Eventi {
    public:
        explicit EventiGtk(Nativo& padrone) : m_padrone(padrone) {}
        void emetti(std::string_view nome, const json& dati) override {
            auto lavoro = [debole = m_padrone.weak_from_this(), nome = std::string(nome), testo = testo_json(dati)] {
                if (auto n = debole.lock()) n->consegna_evento(nome, testo);
            };
            if (gtk::sul_thread_ui())
                lavoro();
            else
                gtk::manda_al_thread_ui(std::move(lavoro));
        }

    private:
        Nativo& m_padrone;
    };

    struct Sospesa {
        std::unique_ptr<WebKitScriptMessageReply, gtk::Rilascia<webkit_script_message_reply_unref>> risposta;
        gtk::GOggetto<JSCContext> contesto;
    };

    OpzioniDesktop opzioni;
    Tabella tabella;  // the front end to serve, from the options
    gtk::DialoghiGtk dialoghi;
    EventiGtk eventi{*this};
    Gestore gestore;
    std::move_only_function<void(Finestra&)> preparazione;
    std::function<void(std::string_view)> menu;
    std::optional<IstanzaUnica> istanza;

    gtk::GOggetto<WebKitWebContext> contesto;
    gtk::GOggetto<WebKitUserContentManager> contenuti;
    GtkWidget* finestra = nullptr;
    WebKitWebView* vista = nullptr;  // owned by the window; null once the window is gone
    std::unique_ptr<gtk::FinestraGtk> facciata;
    std::unique_ptr<gtk::MenuApplicazione> barra;

    // Every load of the page is a new page: calls of an older one are refused, and the replies
    // still owed to it are dropped.
    std::uint64_t pagina = 0;
    std::map<std::uint64_t, Sospesa> sospese;
    std::uint64_t prossima = 1;
    bool caricata = false;
    bool mostrata = false;

    ~Nativo() {
        // The Desktop ends on the UI thread; the pending replies are WebKit objects.
        assert(gtk::sul_thread_ui());
    }

    void costruisci();
    void metti_script();
    void nuova_pagina();
    void porta_avanti();
    void prepara_e_carica();
    void registra_tempo(const char* cosa);

    void al_messaggio(JSCValue* valore, WebKitScriptMessageReply* risposta);
    Risposta risposta_per(std::uint64_t id);
    void rispondi(std::uint64_t id, const std::string& testo);
    void rispondi_subito(JSCValue* valore, WebKitScriptMessageReply* risposta, bool riuscita, const json& dati);
    void al_dialogo(const std::string& nome, const json& argomenti, Risposta risposta);
    void all_apertura(const std::string& nome, const json& argomenti, Risposta risposta);
    void al_menu(const std::string& nome, const json& argomenti, Risposta risposta);
    void consegna_evento(const std::string& nome, const std::string& dati);

    void servi(WebKitURISchemeRequest* richiesta);
    gboolean decidi(WebKitPolicyDecision* decisione, WebKitPolicyDecisionType tipo);
};

void Desktop::Nativo::registra_tempo(const char* cosa) {
    // Only the test road writes it: the end-to-end tests read the start-up time from here.
    if (!e_a_secco()) return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - opzioni.inizio);
    std::fprintf(stderr, "guscio: %s dopo %lld ms dall'avvio\n", cosa, static_cast<long long>(ms.count()));
}

void Desktop::Nativo::costruisci() {
    assert(gtk::sul_thread_ui());
    contesto.reset(webkit_web_context_new());
    WebKitSecurityManager* sicurezza = webkit_web_context_get_security_manager(contesto.get());
    const std::string schema(configurazione::schema);
    // Without these the page is no secure context and its own requests are cross-origin.
    webkit_security_manager_register_uri_scheme_as_secure(sicurezza, schema.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sicurezza, schema.c_str());
    webkit_web_context_register_uri_scheme(
        contesto.get(), schema.c_str(),
        +[](WebKitURISchemeRequest* r, gpointer p) { static_cast<Nativo*>(p)->servi(r); }, this, nullptr);

    if (opzioni.automazione) {
        webkit_web_context_set_automation_allowed(contesto.get(), TRUE);
        g_signal_connect(contesto.get(), "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* sessione, gpointer p) {
                             WebKitApplicationInfo* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, configurazione::identificativo.data());
                             webkit_application_info_set_version(info, 0, 5, 13);
                             webkit_automation_session_set_application_info(sessione, info);
                             webkit_application_info_unref(info);
                             // The session drives the one window there is.
                             g_signal_connect(sessione, "create-web-view",
                                              G_CALLBACK(+[](WebKitAutomationSession*, gpointer q) -> WebKitWebView* {
                                                  return static_cast<Nativo*>(q)->vista;
                                              }),
                                              p);
                         }),
                         this);
    }

    contenuti.reset(webkit_user_content_manager_new());
    const std::string canale(nome_canale);
    webkit_user_content_manager_register_script_message_handler_with_reply(contenuti.get(), canale.c_str(), nullptr);
    g_signal_connect(contenuti.get(), ("script-message-with-reply-received::" + canale).c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* v, WebKitScriptMessageReply* r, gpointer p) {
                         static_cast<Nativo*>(p)->al_messaggio(v, r);
                         return TRUE;
                     }),
                     this);

    gtk::GOggetto<WebKitSettings> impostazioni(webkit_settings_new_with_settings(
        "enable-developer-extras", sviluppo, "javascript-can-open-windows-automatically", FALSE,
        "enable-write-console-messages-to-stdout", sviluppo, nullptr));
    vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contesto.get(), "user-content-manager",
                                         contenuti.get(), "settings", impostazioni.get(), "is-controlled-by-automation",
                                         opzioni.automazione ? TRUE : FALSE, nullptr));
    g_signal_connect(vista, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t, gpointer p) {
                         return static_cast<Nativo*>(p)->decidi(d, t);
                     }),
                     this);
    g_signal_connect(vista, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent evento, gpointer p) {
                         auto* n = static_cast<Nativo*>(p);
                         if (evento == WEBKIT_LOAD_STARTED) n->nuova_pagina();
                         if (evento == WEBKIT_LOAD_FINISHED && !n->caricata) {
                             n->caricata = true;
                             n->registra_tempo("pagina caricata");
                         }
                     }),
                     this);
    g_signal_connect(vista, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                         return nullptr;  // no second window: decide-policy already sent the address outside
                     }),
                     nullptr);
    // The page may close its window (window.close()), and so may WebKitWebDriver: that ends the run.
    g_signal_connect(vista, "close", G_CALLBACK(+[](WebKitWebView*, gpointer p) {
                         auto* n = static_cast<Nativo*>(p);
                         if (n->finestra) gtk_widget_destroy(n->finestra);
                     }),
                     this);
    g_signal_connect(vista, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason motivo, gpointer) {
                         std::fprintf(stderr, "guscio: the page's process ended (%d); reloading\n",
                                      static_cast<int>(motivo));
                         if (motivo != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(v);
                     }),
                     nullptr);
    if (!sviluppo)
        g_signal_connect(vista, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                               WebKitHitTestResult*, gpointer) { return TRUE; }),
                         nullptr);

    const auto& f = configurazione::finestra_principale;
    finestra = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(finestra), std::string(f.titolo).c_str());
    metti_icona(GTK_WINDOW(finestra));
    barra = std::make_unique<gtk::MenuApplicazione>(GTK_WINDOW(finestra), [this](std::string_view voce) {
        if (menu) menu(voce);
    });
    // The page keeps its size under the header bar.
    gtk_window_set_default_size(GTK_WINDOW(finestra), f.larghezza, f.altezza + barra->altezza_testata());
    gtk_window_set_position(GTK_WINDOW(finestra), GTK_WIN_POS_CENTER);
    gtk_widget_set_size_request(GTK_WIDGET(vista), f.larghezza_minima, f.altezza_minima);
    gtk_container_add(GTK_CONTAINER(finestra), GTK_WIDGET(vista));
    g_signal_connect(finestra, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                         auto* n = static_cast<Nativo*>(p);
                         n->vista = nullptr;
                         n->finestra = nullptr;
                         n->dialoghi.imposta_genitore(nullptr);
                         gtk_main_quit();
                     }),
                     this);
    g_signal_connect(finestra, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) {
                         auto* n = static_cast<Nativo*>(p);
                         if (!std::exchange(n->mostrata, true)) n->registra_tempo("finestra mostrata");
                         return FALSE;
                     }),
                     this);
    facciata = std::make_unique<gtk::FinestraGtk>(GTK_WINDOW(finestra), GTK_WIDGET(vista),
                                                  [this] { return barra ? barra->altezza_testata() : 0; });
    dialoghi.imposta_genitore(GTK_WINDOW(finestra));
}

void Desktop::Nativo::metti_script() {
    assert(gtk::sul_thread_ui());
    webkit_user_content_manager_remove_all_scripts(contenuti.get());
    // In this order: the core object first, then the facilities that extend it.
    const std::string sorgenti[] = {script_nucleo(pagina), std::string(script_dialoghi()),
                                    std::string(script_apertura())};
    for (const auto& sorgente : sorgenti) {
        WebKitUserScript* script =
            webkit_user_script_new(sorgente.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, origini_script, nullptr);
        webkit_user_content_manager_add_script(contenuti.get(), script);
        webkit_user_script_unref(script);
    }
}

void Desktop::Nativo::nuova_pagina() {
    // LOAD_STARTED comes before the page's document exists, so the scripts sent now are the ones
    // the new document gets.
    ++pagina;
    sospese.clear();
    metti_script();
}

void Desktop::Nativo::porta_avanti() {
    assert(gtk::sul_thread_ui());
    if (!facciata || !finestra) return;
    facciata->mostra();
    facciata->metti_a_fuoco();
}

void Desktop::Nativo::prepara_e_carica() {
    assert(gtk::sul_thread_ui());
    if (!vista) return;
    if (preparazione) {
        auto p = std::move(preparazione);
        preparazione = nullptr;
        p(*facciata);
    }
    if (vista) webkit_web_view_load_uri(vista, std::string(configurazione::indirizzo_pagina).c_str());
}

void Desktop::Nativo::servi(WebKitURISchemeRequest* richiesta) {
    assert(gtk::sul_thread_ui());
    auto risposta = guscio::rispondi(tabella, percorso_indirizzo(webkit_uri_scheme_request_get_uri(richiesta)));
    auto* corpo = new std::string(std::move(risposta.corpo));
    GBytes* byte = g_bytes_new_with_free_func(corpo->data(), corpo->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); }, corpo);
    gtk::GOggetto<GInputStream> flusso(g_memory_input_stream_new_from_bytes(byte));
    const auto lunghezza = static_cast<gint64>(g_bytes_get_size(byte));
    g_bytes_unref(byte);

    gtk::GOggetto<WebKitURISchemeResponse> r(webkit_uri_scheme_response_new(flusso.get(), lunghezza));
    webkit_uri_scheme_response_set_status(r.get(), static_cast<guint>(risposta.stato), nullptr);
    webkit_uri_scheme_response_set_content_type(r.get(), risposta.tipo.c_str());
    SoupMessageHeaders* intestazioni = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [nome, valore] : risposta.intestazioni)
        soup_message_headers_append(intestazioni, nome.c_str(), valore.c_str());
    webkit_uri_scheme_response_set_http_headers(r.get(), intestazioni);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(richiesta, r.get());
}

gboolean Desktop::Nativo::decidi(WebKitPolicyDecision* decisione, WebKitPolicyDecisionType tipo) {
    assert(gtk::sul_thread_ui());
    if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* azione =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisione));
    const std::string indirizzo = webkit_uri_request_get_uri(webkit_navigation_action_get_request(azione));
    const bool dal_cliente = webkit_navigation_action_is_user_gesture(azione) ||
                             webkit_navigation_action_get_navigation_type(azione) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    switch (decidi_navigazione(indirizzo, dal_cliente)) {
    case Navigazione::Carica:
        webkit_policy_decision_use(decisione);
        return TRUE;
    case Navigazione::ApriFuori:
        webkit_policy_decision_ignore(decisione);
        gtk::apri_fuori(indirizzo, [](Esito<> esito) {
            if (!esito) std::fprintf(stderr, "guscio: %s\n", esito.error().messaggio.c_str());
        });
        return TRUE;
    case Navigazione::Rifiuta: break;
    }
    webkit_policy_decision_ignore(decisione);
    return TRUE;
}

void Desktop::Nativo::rispondi_subito(JSCValue* valore, WebKitScriptMessageReply* risposta, bool riuscita,
                                      const json& dati) {
    JSCValue* testo = jsc_value_new_string(jsc_value_get_context(valore), testo_risposta(riuscita, dati).c_str());
    webkit_script_message_reply_return_value(risposta, testo);
    g_object_unref(testo);
}

Risposta Desktop::Nativo::risposta_per(std::uint64_t id) {
    // Replies may come from any thread; only the UI thread touches the WebKit reply.
    return Risposta([debole = weak_from_this(), id](bool riuscita, json valore) {
        auto lavoro = [debole, id, testo = testo_risposta(riuscita, valore)] {
            if (auto n = debole.lock()) n->rispondi(id, testo);
        };
        if (gtk::sul_thread_ui())
            lavoro();
        else
            gtk::manda_al_thread_ui(std::move(lavoro));
    });
}

void Desktop::Nativo::rispondi(std::uint64_t id, const std::string& testo) {
    assert(gtk::sul_thread_ui());
    const auto it = sospese.find(id);
    if (it == sospese.end()) return;  // its page has been reloaded since: nobody waits for it
    JSCValue* valore = jsc_value_new_string(it->second.contesto.get(), testo.c_str());
    webkit_script_message_reply_return_value(it->second.risposta.get(), valore);
    g_object_unref(valore);
    sospese.erase(it);
}

void Desktop::Nativo::al_messaggio(JSCValue* valore, WebKitScriptMessageReply* risposta) {
    assert(gtk::sul_thread_ui());
    gtk::GTesto testo(jsc_value_to_string(valore));
    auto messaggio = leggi_messaggio(testo ? testo.get() : "");
    if (!messaggio) return rispondi_subito(valore, risposta, false, messaggio.error().messaggio);
    if (messaggio->pagina != pagina)
        return rispondi_subito(valore, risposta, false, "the page that made this call has been reloaded");

    const std::uint64_t id = prossima++;
    Sospesa sospesa;
    sospesa.risposta.reset(webkit_script_message_reply_ref(risposta));
    sospesa.contesto.reset(JSC_CONTEXT(g_object_ref(jsc_value_get_context(valore))));
    sospese.emplace(id, std::move(sospesa));
    const json* argomenti = std::get_if<json>(&messaggio->corpo);
    const json vuoto = json::object();
    switch (messaggio->destinatario) {
    case Destinatario::Dialogo: return al_dialogo(messaggio->nome, argomenti ? *argomenti : vuoto, risposta_per(id));
    case Destinatario::Apertura:
        return all_apertura(messaggio->nome, argomenti ? *argomenti : vuoto, risposta_per(id));
    case Destinatario::Menu:
        return al_menu(messaggio->nome, argomenti ? *argomenti : vuoto, risposta_per(id));
    case Destinatario::Comando: break;
    }
    const std::string nome = messaggio->nome;
    Chiamata chiamata{std::move(messaggio->nome), std::move(messaggio->corpo), risposta_per(id)};
    // We are inside a GLib signal: an exception must not unwind through its C frames.
    try {
        const bool presa = gestore && gestore(std::move(chiamata));
        if (!presa) rispondi(id, testo_risposta(false, comando_sconosciuto(nome)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "guscio: command %s threw: %s\n", nome.c_str(), e.what());
        rispondi(id, testo_risposta(false, std::string(e.what())));
    }
}

void Desktop::Nativo::al_dialogo(const std::string& nome, const json& argomenti, Risposta risposta) {
    assert(gtk::sul_thread_ui());
    const std::string titolo = campo_testo(argomenti, "titolo");
    const std::string testo = campo_testo(argomenti, "testo");
    if (nome == "message") {
        dialoghi.messaggio_async(titolo, testo, tipo_messaggio(campo_testo(argomenti, "tipo")),
                                 [r = std::move(risposta)]() mutable { r.risolvi(nullptr); });
        return;
    }
    if (nome == "conferma") {
        const bool si_no = campo_testo(argomenti, "domanda") == "si_no";
        std::string ok = campo_testo(argomenti, "ok"), annulla = campo_testo(argomenti, "annulla");
        if (ok.empty()) ok = si_no ? tr("Sì", "Yes") : tr("OK", "OK");
        if (annulla.empty()) annulla = si_no ? tr("No", "No") : tr("Annulla", "Cancel");
        dialoghi.conferma_async({titolo, testo, ok, annulla},
                                [r = std::move(risposta)](bool si) mutable { r.risolvi(si); });
        return;
    }
    if (nome == "open" || nome == "save") {
        gtk::RichiestaScelta richiesta{
            .tipo = nome == "save" ? gtk::TipoScelta::Salva
                    : campo_vero(argomenti, "cartella") ? gtk::TipoScelta::Cartella
                                                        : gtk::TipoScelta::File,
            .titolo = titolo,
            .piu_file = campo_vero(argomenti, "multipla"),
            .filtri = filtri_pagina(argomenti),
            .percorso_iniziale = campo_testo(argomenti, "percorso"),
        };
        const bool lista = richiesta.piu_file && richiesta.tipo == gtk::TipoScelta::File;
        dialoghi.scegli_async(richiesta, [r = std::move(risposta), lista](std::vector<std::string> scelti) mutable {
            if (scelti.empty()) return r.risolvi(nullptr);
            if (lista) return r.risolvi(scelti);
            r.risolvi(scelti.front());
        });
        return;
    }
    // WebKitWebDriver cannot press a native box: under automation in dry-run mode, and only there,
    // a test reads the boxes on screen and answers them as a person would.
    if (opzioni.automazione && e_a_secco()) {
        if (nome == "box") {
            json aperti = json::array();
            for (const auto& box : gtk::box_aperti())
                aperti.push_back({{"titolo", box.titolo}, {"testo", box.testo}, {"ok", box.ok}, {"annulla", box.annulla}});
            return risposta.risolvi(std::move(aperti));
        }
        if (nome == "rispondi") return risposta.risolvi(gtk::rispondi_ai_box(campo_testo(argomenti, "come")));
    }
    risposta.rifiuta("dialog." + nome + " is not allowed");
}

void Desktop::Nativo::all_apertura(const std::string& nome, const json& argomenti, Risposta risposta) {
    assert(gtk::sul_thread_ui());
    // The reply waits for the opener's outcome, the window does not.
    auto fatta = [r = std::move(risposta)](Esito<> esito) mutable {
        if (!esito) return r.rifiuta(esito.error().messaggio);
        r.risolvi(nullptr);
    };
    if (nome == "open_url") {
        const std::string indirizzo = campo_testo(argomenti, "url");
        if (!indirizzo_esterno_consentito(indirizzo))
            return fatta(errore(TipoErrore::Argomenti, "opener.open_url: address not allowed"));
        gtk::apri_fuori(indirizzo, std::move(fatta));
    } else if (nome == "reveal_item_in_dir") {
        gtk::mostra_nella_cartella(campo_testo(argomenti, "percorso"), std::move(fatta));
    } else {
        fatta(errore(TipoErrore::Argomenti, "opener." + nome + " is not allowed"));
    }
}

// WebKitWebDriver cannot click a GTK menu: under automation in dry-run mode, and only there, a
// test reads the menu's items and chooses one, which runs the item's action as a click does.
void Desktop::Nativo::al_menu(const std::string& nome, const json& argomenti, Risposta risposta) {
    assert(gtk::sul_thread_ui());
    if (!opzioni.automazione || !e_a_secco() || !barra)
        return risposta.rifiuta("menu." + nome + " is not allowed");
    if (nome == "voci") return risposta.risolvi(barra->voci());
    if (nome == "scegli" && barra->scegli(campo_testo(argomenti, "id"))) return risposta.risolvi(nullptr);
    risposta.rifiuta("menu." + nome + ": no such item");
}

void Desktop::Nativo::consegna_evento(const std::string& nome, const std::string& dati) {
    assert(gtk::sul_thread_ui());
    if (!vista) return;
    GVariantDict argomenti;
    g_variant_dict_init(&argomenti, nullptr);
    g_variant_dict_insert(&argomenti, "nome", "s", nome.c_str());
    g_variant_dict_insert(&argomenti, "dati", "s", dati.c_str());
    const auto corpo = corpo_evento();
    webkit_web_view_call_async_javascript_function(
        vista, corpo.data(), static_cast<gssize>(corpo.size()), g_variant_dict_end(&argomenti), nullptr, nullptr,
        nullptr,
        +[](GObject* v, GAsyncResult* esito, gpointer) {
            GError* errore_js = nullptr;
            if (JSCValue* valore = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(v), esito,
                                                                                         &errore_js))
                g_object_unref(valore);
            gtk::GErrore e(errore_js);
            if (e && sviluppo) std::fprintf(stderr, "guscio: event not delivered: %s\n", e->message);
        },
        nullptr);
}

Desktop::Desktop() : m_nativo(std::make_shared<Nativo>()) {}

Desktop::~Desktop() = default;

Esito<std::unique_ptr<Desktop>> Desktop::crea(const OpzioniDesktop& opzioni) {
    gtk::segna_thread_ui();
    togli_variante_scura();
    g_set_prgname(std::string(configurazione::identificativo).c_str());
    g_set_application_name(std::string(configurazione::nome_prodotto).c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return errore(TipoErrore::Avvio, std::string(tr("nessun display a cui collegarsi",
                                                        "no display to connect to")));
    tema_chiaro();
    std::unique_ptr<Desktop> desktop(new Desktop());
    desktop->m_nativo->opzioni = opzioni;
    desktop->m_nativo->tabella = opzioni.contenuti;
    return desktop;
}

Dialoghi& Desktop::dialoghi() { return m_nativo->dialoghi; }
Eventi& Desktop::eventi() { return m_nativo->eventi; }
void Desktop::imposta_gestore(Gestore gestore) { m_nativo->gestore = std::move(gestore); }
void Desktop::imposta_preparazione(std::move_only_function<void(Finestra&)> p) { m_nativo->preparazione = std::move(p); }
void Desktop::imposta_menu(std::function<void(std::string_view)> gestore) { m_nativo->menu = std::move(gestore); }

void Desktop::imposta_istanza(IstanzaUnica istanza) {
    assert(gtk::sul_thread_ui());
    auto& n = *m_nativo;
    n.istanza.emplace(std::move(istanza));
    g_unix_fd_add(n.istanza->descrittore(), G_IO_IN,
                  +[](gint, GIOCondition, gpointer p) -> gboolean {
                      auto* nativo = static_cast<Nativo*>(p);
                      // The second start's arguments and folder are not used: the window only comes forward.
                      if (nativo->istanza->accetta()) nativo->porta_avanti();
                      return G_SOURCE_CONTINUE;
                  },
                  &n);
}

void Desktop::porta_avanti() {
    gtk::manda_al_thread_ui([debole = m_nativo->weak_from_this()] {
        if (auto n = debole.lock()) n->porta_avanti();
    });
}

void Desktop::chiudi() {
    gtk::manda_al_thread_ui([debole = m_nativo->weak_from_this()] {
        if (auto n = debole.lock(); n && n->finestra) gtk_widget_destroy(n->finestra);
    });
}

int Desktop::esegui() {
    assert(gtk::sul_thread_ui());
    auto& n = *m_nativo;
    n.costruisci();
    gtk_widget_show_all(n.finestra);
    // The set-up step runs first thing in the loop; the page loads right after it.
    gtk::manda_al_thread_ui(
        [debole = n.weak_from_this()] {
            if (auto p = debole.lock()) p->prepara_e_carica();
        },
        G_PRIORITY_HIGH);
    // A signal to end (the session logging out, a kill, Ctrl-C in the terminal) leaves through
    // the same door as a closed window, so the children the application started end with it.
    std::vector<guint> segnali;
    for (const int segnale : {SIGTERM, SIGINT, SIGHUP})
        segnali.push_back(g_unix_signal_add(segnale, +[](gpointer) -> gboolean {
            gtk_main_quit();
            // Kept until the loop is over, where every one is taken away.
            return G_SOURCE_CONTINUE;
        }, nullptr));
    gtk_main();
    for (const guint sorgente : segnali) (void)g_source_remove(sorgente);
    n.dialoghi.chiudi();
    n.sospese.clear();
    return 0;
}

}  // namespace vrk::guscio
