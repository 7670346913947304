// The one place where a page talks to the host (docs/sayfa-koprusu.md): commands, events, the
// current window, drag regions and drop events. The pages import only this module.

const SIR = /^[0-9a-f]{64}$/;
const TIKLANABILIR = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'OPTION']);
const SURUKLE_TURLERI = { gir: 'enter', uzerinde: 'over', birak: 'drop', ayril: 'leave' };

export class LogicalSize {
  constructor(width, height) {
    this.type = 'Logical';
    this.width = width;
    this.height = height;
  }
}

// Splits a stream of text chunks into whole lines.
export function satirBolucu(satir) {
  let kalan = '';
  return (parca) => {
    kalan += parca;
    let i;
    while ((i = kalan.indexOf('\n')) >= 0) {
      const s = kalan.slice(0, i);
      kalan = kalan.slice(i + 1);
      if (s) satir(s);
    }
  };
}

// A press that starts moving the window: the primary button, directly on an element marked as a
// drag strip that is not itself clickable.
export function surukleAlaniMi(olay) {
  const h = olay.target;
  if (olay.button !== 0 || !h || typeof h.getAttribute !== 'function') return false;
  if (h.getAttribute('data-surukleme-alani') !== 'true') return false;
  if (TIKLANABILIR.has(h.tagName) || h.getAttribute('role') === 'button' || h.isContentEditable) return false;
  return true;
}

function rastgeleKimlik() {
  const b = new Uint8Array(12);
  crypto.getRandomValues(b);
  return Array.from(b, (x) => x.toString(36).padStart(2, '0')).join('').slice(0, 20);
}

// The bridge of one page load. `ortam` holds what it uses of the browser, so tests can stand in:
// fetch, konum (location), depo (sessionStorage), gecmis (history), belge (document),
// pencere (window), bekle (ms) => Promise, kare (f): f in the next animation frame.
export function kopruKur(ortam) {
  const { fetch, konum, depo, gecmis, belge, pencere } = ortam;
  const bekle = ortam.bekle ?? ((ms) => new Promise((r) => setTimeout(r, ms)));
  const kare = ortam.kare ?? ((f) => pencere?.requestAnimationFrame?.(f));
  const w = new URLSearchParams(konum.search).get('w') ?? '';
  let sir = (konum.hash ?? '').replace(/^#/, '');
  if (SIR.test(sir)) {
    // Kept for a reload of this tab, and taken out of the address bar.
    depo?.setItem(`masaustu:sir:${w}`, sir);
    gecmis?.replaceState(null, '', konum.pathname + konum.search);
  } else {
    sir = depo?.getItem(`masaustu:sir:${w}`) ?? '';
  }
  const etiket = belge?.querySelector?.('meta[name="masaustu-pencere"]')?.getAttribute('content') ?? '';
  const sayfa = ortam.sayfa ?? rastgeleKimlik();
  const basliklar = { 'X-Kopru-Pencere': w, 'X-Kopru-Sir': sir, 'X-Kopru-Sayfa': sayfa };

  let sonrakiId = 1;
  let son = 0;
  let bitti = false;
  const bekleyenler = new Map();
  const dinleyiciler = new Map();
  const kayitlar = new Map();
  let dinleniyor = false;
  const dinlenmeIzleyicileri = new Set();
  // What the page has still to draw (its first content): until it has, a rest of it shows nothing.
  const hazirliklar = new Set();

  async function cagir(yol, alan, ad, args) {
    const id = sonrakiId++;
    const sonuc = new Promise((resolve, reject) => bekleyenler.set(id, { resolve, reject }));
    // The answer may come on the stream before this request's own reply; until the caller holds
    // the promise, its rejection must not count as unhandled. The caller still sees it.
    sonuc.catch(() => {});
    let r;
    try {
      r = await fetch(yol, {
        method: 'POST',
        headers: { ...basliklar, 'Content-Type': 'application/json', 'X-Kopru-Alinan': String(son) },
        body: JSON.stringify({ id, [alan]: ad, args: args ?? {} }),
      });
    } catch (e) {
      bekleyenler.delete(id);
      throw String(e?.message ?? e);
    }
    if (r.status !== 202) {
      bekleyenler.delete(id);
      throw await r.text();
    }
    return sonuc;
  }
  const islem = (ad, args) => cagir('/_kopru/islem', 'islem', ad, args);

  function isle(j) {
    if (typeof j.sira === 'number') son = j.sira;
    if (j.tur === 'yanit') {
      const b = bekleyenler.get(j.id);
      if (!b) return;
      bekleyenler.delete(j.id);
      if (j.tamam) b.resolve(j.deger);
      else b.reject(j.hata);
    } else if (j.tur === 'olay') {
      for (const f of [...(dinleyiciler.get(j.ad) ?? [])]) f({ event: j.ad, payload: j.veri });
    } else if (j.tur === 'pencere') {
      const v = j.veri ?? {};
      if (j.islem === 'kapat') {
        bitti = true;
        pencere?.close?.();
      } else if (j.islem === 'odakla') {
        pencere?.focus?.();
      } else if (j.islem === 'gorunurluk') {
        dinlenmeyiAyarla(v.gorunur === false);
      } else if (j.islem === 'boyut') {
        pencere?.resizeTo?.(Math.round(v.genislik), Math.round(v.yukseklik));
      } else if (j.islem === 'konum') {
        const o = pencere?.devicePixelRatio || 1;
        pencere?.moveTo?.(Math.round(v.x / o), Math.round(v.y / o));
      }
    }
  }

  // A window kept off the screen rests: its animations pause, so the browser draws nothing for
  // nobody, and its screens stop what they do periodically and set themselves to what their next
  // showing starts from. The host maps the window again only once that has been painted, so a
  // showing never puts a frame from before the rest on the screen: the frame of the change is
  // made in the next animation frame, and the browser's compositor draws it a frame or so after
  // the page's next one begins, hence three. A page that has not drawn its content yet (the host
  // shows a window that loads only once its rest is painted) says so once it has.
  function dinlenmeyiAyarla(d) {
    if (d === dinleniyor) return;
    dinleniyor = d;
    belge?.documentElement?.classList?.toggle('dinleniyor', d);
    for (const f of [...dinlenmeIzleyicileri]) f(d);
    if (!d) return;
    const bildir = () => kare(() => kare(() => kare(() => islem('sayfa|dinlendi').catch(() => {}))));
    if (hazirliklar.size) Promise.allSettled([...hazirliklar]).then(bildir);
    else bildir();
  }

  // A rest is said to be painted only once `hazirlik` (a promise) has settled.
  function hazirligiBekle(hazirlik) {
    hazirliklar.add(hazirlik);
    Promise.resolve(hazirlik)
      .catch(() => {})
      .then(() => hazirliklar.delete(hazirlik));
  }

  // The one event stream, opened again after a break with what was received so far.
  async function akis() {
    const decoder = new TextDecoder();
    while (!bitti) {
      try {
        const r = await fetch(`/_kopru/akis?son=${son}`, { headers: basliklar });
        if (r.status === 403) return;
        if (r.ok && r.body) {
          const bol = satirBolucu((s) => isle(JSON.parse(s)));
          const okuyucu = r.body.getReader();
          for (;;) {
            const { value, done } = await okuyucu.read();
            if (done) break;
            bol(decoder.decode(value, { stream: true }));
          }
        }
      } catch {
        // the stream broke: open it again
      }
      if (!bitti) await bekle(250);
    }
  }

  async function listen(olay, isleyici) {
    let kayit = kayitlar.get(olay);
    if (!kayit) {
      kayit = islem('event|listen', { olay });
      kayitlar.set(olay, kayit);
      kayit.catch(() => kayitlar.delete(olay));
    }
    // Held from the request on: the host sends the event right after its answer, and both may be
    // read in one chunk, handled before this function resumes.
    if (!dinleyiciler.has(olay)) dinleyiciler.set(olay, new Set());
    dinleyiciler.get(olay).add(isleyici);
    // Takes this listener out; says whether it was the event's last.
    const cikar = () => {
      const k = dinleyiciler.get(olay);
      if (!k || !k.delete(isleyici) || k.size) return false;
      dinleyiciler.delete(olay);
      return true;
    };
    try {
      await kayit;
    } catch (e) {
      cikar();
      throw e;
    }
    return () => {
      if (!cikar()) return;
      kayitlar.delete(olay);
      islem('event|unlisten', { olay }).catch(() => {});
    };
  }

  const gecerliPencere = {
    label: etiket,
    show: () => islem('window|show'),
    hide: () => islem('window|hide'),
    setFocus: () => islem('window|set_focus'),
    close: () => islem('window|close'),
    setSize: (boyut) => islem('window|set_size', { genislik: boyut.width, yukseklik: boyut.height }),
    startDragging: () => islem('window|start_dragging'),
    toggleMaximize: () => islem('window|internal_toggle_maximize'),
    isVisible: () => islem('window|is_visible'),
    scaleFactor: () => islem('window|scale_factor'),
    // Drops with paths come from the host side only: a browser gives dropped files no paths.
    onDragDropEvent: (isleyici) =>
      listen('masaustu:surukle', (e) =>
        isleyici({
          event: e.event,
          payload: { type: SURUKLE_TURLERI[e.payload.tur], paths: e.payload.yollar, position: e.payload.konum },
        }),
      ),
  };

  function baslat() {
    akis();
    if (pencere?.addEventListener) {
      const odak = (odakta) => () => islem('sayfa|odak', { odakta }).catch(() => {});
      pencere.addEventListener('focus', odak(true));
      pencere.addEventListener('blur', odak(false));
      const e = pencere.screen ?? {};
      islem('sayfa|ekran', {
        olcek: pencere.devicePixelRatio || 1,
        x: e.left ?? 0,
        y: e.top ?? 0,
        genislik: e.width ?? 0,
        yukseklik: e.height ?? 0,
        cx: e.availLeft ?? 0,
        cy: e.availTop ?? 0,
        cgenislik: e.availWidth ?? 0,
        cyukseklik: e.availHeight ?? 0,
      }).catch(() => {});
    }
    belge?.addEventListener?.('mousedown', (olay) => {
      if (!surukleAlaniMi(olay)) return;
      olay.preventDefault();
      (olay.detail === 2 ? gecerliPencere.toggleMaximize() : gecerliPencere.startDragging()).catch(() => {});
    });
  }

  // `isleyici(dinleniyor)` now and at every change; returns the function that stops it.
  function dinlenmeyiIzle(isleyici) {
    dinlenmeIzleyicileri.add(isleyici);
    isleyici(dinleniyor);
    return () => dinlenmeIzleyicileri.delete(isleyici);
  }

  return {
    invoke: (komut, args) => cagir('/_kopru/komut', 'komut', komut, args),
    listen,
    pencere: gecerliPencere,
    dinlenmeyiIzle,
    hazirligiBekle,
    baslat,
  };
}

let varsayilan;
function kopru() {
  if (!varsayilan) {
    varsayilan = kopruKur({
      fetch: (...a) => globalThis.fetch(...a),
      konum: globalThis.location,
      depo: globalThis.sessionStorage,
      gecmis: globalThis.history,
      belge: globalThis.document,
      pencere: globalThis.window,
    });
    varsayilan.baslat();
  }
  return varsayilan;
}

// A command of the host: a promise of its result, rejected with the host's (Turkish) error text.
export const invoke = (komut, args) => kopru().invoke(komut, args);
// Listens to an event; a promise of the function that stops listening.
export const listen = (olay, isleyici) => kopru().listen(olay, isleyici);
export const getCurrentWindow = () => kopru().pencere;
// Whether the window rests (kept off the screen): `isleyici(dinleniyor)` now and at every change;
// returns the function that stops following it.
export const dinlenmeyiIzle = (isleyici) => kopru().dinlenmeyiIzle(isleyici);
// The page's rests are said to be painted only once `hazirlik` (a promise: its first content drawn)
// has settled.
export const hazirligiBekle = (hazirlik) => kopru().hazirligiBekle(hazirlik);
