#include "guscio/ponte.hpp"

#include "piattaforma/lingua.hpp"

namespace vrk::guscio {

namespace {

// The page's object. Kept out of reach of page scripts: the channel and the listeners live in
// this closure, and `__GUSCIO__` itself cannot be replaced.
// script_nucleo opens the closure and defines PAGINA in it; this is the rest.
constexpr std::string_view nucleo = R"JS(  const canali = window.webkit && window.webkit.messageHandlers;
  const canale = canali && canali.guscio;
  if (!canale || window.__GUSCIO__) return;
  const invia = canale.postMessage.bind(canale);

  function chiama(tipo, nome, argomenti) {
    const busta = { pagina: PAGINA, tipo, nome: String(nome) };
    let testo;
    try {
      if (argomenti instanceof ArrayBuffer || ArrayBuffer.isView(argomenti)) {
        const vista = argomenti instanceof ArrayBuffer ? new Uint8Array(argomenti)
          : new Uint8Array(argomenti.buffer, argomenti.byteOffset, argomenti.byteLength);
        busta.byte = Array.from(vista);
      } else {
        busta.argomenti = argomenti === undefined ? {} : argomenti;
      }
      testo = JSON.stringify(busta);
    } catch (e) {
      return Promise.reject(String((e && e.message) || e));
    }
    return invia(testo).then((risposta) => {
      const r = JSON.parse(risposta);
      if (r.ok) return r.valore;
      throw r.valore;
    });
  }

  const ascoltatori = new Map();
  let prossimo = 1;
  function listen(nome, gestore) {
    if (typeof gestore !== 'function') return Promise.reject('event.listen: the handler is not a function');
    const id = prossimo++;
    ascoltatori.set(id, { nome: String(nome), gestore });
    return Promise.resolve(() => { ascoltatori.delete(id); });
  }
  function ricevi(nome, payload) {
    for (const [id, a] of Array.from(ascoltatori)) {
      if (a.nome !== nome) continue;
      try { a.gestore({ event: nome, id, payload }); } catch (e) { console.error(e); }
    }
  }
  function emit(nome, payload) {
    ricevi(String(nome), payload === undefined ? null : payload);
    return Promise.resolve();
  }

  const guscio = {};
  const fisso = (oggetto, nome, valore, visibile) =>
    Object.defineProperty(oggetto, nome, { value: valore, enumerable: visibile });
  fisso(guscio, 'core', Object.freeze({ invoke: (comando, argomenti) => chiama('comando', comando, argomenti) }), true);
  fisso(guscio, 'event', Object.freeze({ listen, emit }), true);
  fisso(guscio, '__chiama', chiama, false);
  fisso(guscio, '__ricevi', ricevi, false);
  fisso(window, '__GUSCIO__', guscio, false);
})();
)JS";

constexpr std::string_view dialoghi = R"JS((() => {
  'use strict';
  const g = window.__GUSCIO__;
  if (!g || g.dialog) return;
  const chiama = g.__chiama;
  const opzioni = (o) => (typeof o === 'string' ? { title: o } : (o || {}));
  const testo = (t) => (t === undefined || t === null ? '' : String(t));

  function message(t, o) {
    const x = opzioni(o);
    return chiama('dialogo', 'message', { testo: testo(t), titolo: testo(x.title), tipo: testo(x.kind) })
      .then(() => undefined);
  }
  function domanda(t, o, domanda) {
    const x = opzioni(o);
    return chiama('dialogo', 'conferma', {
      testo: testo(t), titolo: testo(x.title), domanda,
      ok: testo(x.okLabel), annulla: testo(x.cancelLabel),
    }).then(Boolean);
  }
  const ask = (t, o) => domanda(t, o, 'si_no');
  const confirm = (t, o) => domanda(t, o, 'ok_annulla');
  const filtri = (f) => (Array.isArray(f) ? f : []).map((x) => ({
    nome: testo(x && x.name),
    estensioni: (Array.isArray(x && x.extensions) ? x.extensions : []).map(String),
  }));
  function open(o) {
    const x = o || {};
    return chiama('dialogo', 'open', {
      titolo: testo(x.title), cartella: !!x.directory, multipla: !!x.multiple,
      filtri: filtri(x.filters), percorso: testo(x.defaultPath),
    });
  }
  function save(o) {
    const x = o || {};
    return chiama('dialogo', 'save', { titolo: testo(x.title), filtri: filtri(x.filters), percorso: testo(x.defaultPath) });
  }
  Object.defineProperty(g, 'dialog', { value: Object.freeze({ ask, confirm, message, open, save }), enumerable: true });
  // The page does not wait for an alert; its confirm answers a promise of a boolean.
  window.alert = (t) => { message(t).catch((e) => console.error(e)); };
  window.confirm = (t) => confirm(t);
})();
)JS";

constexpr std::string_view apertura = R"JS((() => {
  'use strict';
  const g = window.__GUSCIO__;
  if (!g || g.opener) return;
  const chiama = g.__chiama;
  const openUrl = (url) => chiama('opener', 'open_url', { url: String(url) }).then(() => undefined);
  const revealItemInDir = (p) => chiama('opener', 'reveal_item_in_dir', { percorso: String(p) }).then(() => undefined);
  const openPath = () => Promise.reject('opener.open_path is not allowed');
  Object.defineProperty(g, 'opener', { value: Object.freeze({ openPath, openUrl, revealItemInDir }), enumerable: true });

  const protocolli = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.target instanceof Element ? e.target.closest('a') : null;
    if (!a) return;
    const href = typeof a.href === 'string' ? a.href : (a.href && a.href.baseVal);
    if (!href) return;
    const destinazione = typeof a.target === 'string' ? a.target : (a.target && a.target.baseVal);
    if (destinazione !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(href, document.baseURI); } catch (_) { return; }
    if (!protocolli.has(url.protocol)) return;
    e.preventDefault();
    openUrl(url.href).catch((err) => console.error(err));
  });
})();
)JS";

constexpr std::string_view evento = "const g = window.__GUSCIO__; if (g) g.__ricevi(nome, JSON.parse(dati));";

Esito<Destinatario> destinatario(std::string_view tipo) {
    if (tipo == "comando") return Destinatario::Comando;
    if (tipo == "dialogo") return Destinatario::Dialogo;
    if (tipo == "opener") return Destinatario::Apertura;
    if (tipo == "menu") return Destinatario::Menu;
    return errore(TipoErrore::Formato, std::string(tr("destinatario sconosciuto: ", "unknown recipient: ")) +
                                           std::string(tipo));
}

Esito<Byte> leggi_byte(const json& valori) {
    Byte byte;
    byte.dati.reserve(valori.size());
    for (const auto& v : valori) {
        if (!v.is_number_unsigned() || v.get<unsigned>() > 255)
            return errore(TipoErrore::Formato, std::string(tr("byte non valido nella chiamata",
                                                              "invalid byte in the call")));
        byte.dati.push_back(static_cast<char>(v.get<unsigned>()));
    }
    return byte;
}

}  // namespace

std::string script_nucleo(std::uint64_t pagina) {
    return "(() => {\n  'use strict';\n  const PAGINA = " + std::to_string(pagina) + ";\n" + std::string(nucleo);
}

std::string_view script_dialoghi() noexcept { return dialoghi; }
std::string_view script_apertura() noexcept { return apertura; }
std::string_view corpo_evento() noexcept { return evento; }

Esito<Messaggio> leggi_messaggio(std::string_view testo) {
    const auto valore = analizza_json(testo);
    const auto malformato = [] {
        return errore(TipoErrore::Formato, std::string(tr("chiamata malformata", "malformed call")));
    };
    if (!valore || !valore->is_object()) return malformato();
    const auto pagina = valore->find("pagina");
    const auto tipo = valore->find("tipo");
    const auto nome = valore->find("nome");
    if (pagina == valore->end() || !pagina->is_number_unsigned() || tipo == valore->end() || !tipo->is_string() ||
        nome == valore->end() || !nome->is_string())
        return malformato();

    PROVA_ASSEGNA(chi, destinatario(tipo->get<std::string>()));
    Messaggio messaggio{pagina->get<std::uint64_t>(), chi, nome->get<std::string>(), json::object()};
    if (const auto byte = valore->find("byte"); byte != valore->end()) {
        if (!byte->is_array()) return malformato();
        PROVA_ASSEGNA(dati, leggi_byte(*byte));
        messaggio.corpo = std::move(dati);
    } else if (const auto argomenti = valore->find("argomenti"); argomenti != valore->end()) {
        messaggio.corpo = *argomenti;
    }
    return messaggio;
}

std::string testo_risposta(bool riuscita, const json& valore) {
    return testo_json(json{{"ok", riuscita}, {"valore", valore}});
}

std::string comando_sconosciuto(std::string_view nome) { return "Command " + std::string(nome) + " not found"; }

}  // namespace vrk::guscio
