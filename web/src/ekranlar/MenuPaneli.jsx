// The tray panel: a card in a transparent window that the shell shows at the tray icon. It keeps
// a clock of its own while it is on the screen, starts its content anew at every showing, fits the
// window's height to the card, and sends files dropped on it to a connected tablet.
import { useEffect, useRef, useState } from 'preact/hooks';
import { durumuIzle } from '../durum.js';
import { komutlar } from '../komutlar.js';
import { dinlenmeyiIzle, getCurrentWindow, hazirligiBekle, listen, LogicalSize } from '../kopru.js';
import { sekmeHedefi } from '../mantik/odak.js';
import { birakmaHedefi, panelBolumleri, sayfaNoktasi } from '../mantik/panel.js';
import { vurguyuIzle } from '../tema.js';
import { BagliKarti } from './panel/BagliKarti.jsx';
import { DosyaSatiri } from './panel/DosyaSatiri.jsx';
import { gonder } from './panel/eylemler.js';
import { GuncellemeCubugu } from './panel/GuncellemeCubugu.jsx';
import { Kisayollar } from './panel/Kisayollar.jsx';
import { KullanimSeridi } from './panel/KullanimSeridi.jsx';
import { BosKart, HataKarti } from './panel/OrtaKartlar.jsx';
import { PanelAlti } from './panel/PanelAlti.jsx';
import { PanelBasligi } from './panel/PanelBasligi.jsx';
import { SonBaglananlar } from './panel/SonBaglananlar.jsx';
import { OkSimgesi } from './panel/simgeler.jsx';

// The card's width in the style sheet.
const GENISLIK = 380;
const SAAT_ADIMI_MS = 1000;
// How long after its first content the panel waits for its window to take the card's height before
// it counts as drawn anyway.
const BOY_BEKLEMESI_MS = 1000;

// A listener registered through the bridge: a promise of the function that removes it.
function birakilacak(kayit) {
  return () => {
    kayit.then((birak) => birak(), () => {});
  };
}

const ODAKLANABILIR = 'button, input, select, textarea, a[href], [tabindex]:not([tabindex="-1"])';

// Escape closes the panel as a click elsewhere does: the shell hides it and the focus goes back
// to the window that had it.
function kacisla(e) {
  if (e.key !== 'Escape' || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey || e.isComposing) return;
  e.preventDefault();
  if (!e.repeat) gonder(komutlar.menuKapat());
}

// Tab past either end would take the focus out of the page, and the window hides when it loses
// the focus: the keyboard goes round the card's controls instead, from wherever the focus is.
function sekmeyiCevir(e, kok) {
  if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey || !kok) return;
  const sira = [...kok.querySelectorAll(ODAKLANABILIR)].filter((x) => !x.disabled && x.getClientRects().length > 0);
  const i = sekmeHedefi(sira.length, sira.indexOf(document.activeElement), e.shiftKey);
  if (i === null) return;
  e.preventDefault();
  sira[i].focus();
}

// The drop, with the status of its moment: the session card under the pointer, else the first
// live session, gets the files.
function birakildi(durum, { paths, position }) {
  if (!durum || !paths?.length) return;
  const [x, y] = sayfaNoktasi([position?.x ?? 0, position?.y ?? 0], window.devicePixelRatio);
  const kart = document.elementFromPoint(x, y)?.closest('[data-acik]')?.getAttribute('data-acik') ?? null;
  const hedef = birakmaHedefi(durum, kart, paths);
  if (hedef) gonder(komutlar.dosyaGonder(hedef, paths));
}

export function MenuPaneli() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  const [simdi, setSimdi] = useState(() => Date.now());
  const [gosterimSayaci, setGosterimSayaci] = useState(0);
  const [surukleniyor, setSurukleniyor] = useState(false);
  const sonDurum = useRef(null);
  sonDurum.current = durum;
  const kok = useRef(null);
  // Built anew when it went to rest, and not shown since.
  const yeniKuruldu = useRef(false);
  // Until its first status it draws nothing, and then the window takes the card's height: a window
  // loading for a showing maps only once it has both (at most a while after the content came).
  const icerik = useRef(null);
  if (!icerik.current) {
    let coz;
    icerik.current = { soz: new Promise((r) => (coz = r)), coz };
    hazirligiBekle(icerik.current.soz);
  }

  useEffect(() => {
    for (const e of [document.documentElement, document.body]) e.style.setProperty('background', 'transparent');
    let saat;
    // A panel kept off the screen does nothing periodically: its clock stops, and its content is
    // built anew at once, where its entrance starts, so that this is what the browser has painted
    // when the window shows again. Shown, its time is that of the showing before it is painted.
    const dinlenme = dinlenmeyiIzle((dinleniyor) => {
      clearInterval(saat);
      if (dinleniyor) {
        yeniKuruldu.current = true;
        setGosterimSayaci((n) => n + 1);
      } else {
        setSimdi(Date.now());
        saat = setInterval(() => setSimdi(Date.now()), SAAT_ADIMI_MS);
      }
    });
    const acildi = birakilacak(
      listen('menu-acildi', () => {
        setSimdi(Date.now());
        // A panel that never rests (its window not kept while hidden) starts anew here.
        if (yeniKuruldu.current) yeniKuruldu.current = false;
        else setGosterimSayaci((n) => n + 1);
      }),
    );
    const surukle = birakilacak(
      getCurrentWindow().onDragDropEvent(({ payload }) => {
        if (payload.type === 'enter' || payload.type === 'over') setSurukleniyor(true);
        else if (payload.type === 'leave') setSurukleniyor(false);
        else if (payload.type === 'drop') {
          setSurukleniyor(false);
          birakildi(sonDurum.current, payload);
        }
      }),
    );
    const sekme = (e) => {
      kacisla(e);
      sekmeyiCevir(e, kok.current);
    };
    document.addEventListener('keydown', sekme);
    return () => {
      clearInterval(saat);
      dinlenme();
      acildi();
      surukle();
      document.removeEventListener('keydown', sekme);
    };
  }, []);

  // The window's height follows the card's, from the first content on and after every rebuild.
  const icerikVar = Boolean(durum);
  useEffect(() => {
    const e = kok.current;
    if (!icerikVar || !e) return undefined;
    const boyunda = () => Math.abs(window.innerHeight - Math.ceil(e.getBoundingClientRect().height)) <= 1;
    const bak = () => {
      if (boyunda()) icerik.current.coz();
    };
    bak();
    window.addEventListener('resize', bak);
    const son = setTimeout(() => icerik.current.coz(), BOY_BEKLEMESI_MS);
    return () => {
      window.removeEventListener('resize', bak);
      clearTimeout(son);
    };
  }, [icerikVar]);
  useEffect(() => {
    const e = kok.current;
    if (!e) return undefined;
    const pencere = getCurrentWindow();
    const gozcu = new ResizeObserver(() => {
      const yukseklik = Math.ceil(e.getBoundingClientRect().height);
      if (yukseklik > 0) pencere.setSize(new LogicalSize(GENISLIK, yukseklik)).catch(() => {});
    });
    gozcu.observe(e);
    return () => gozcu.disconnect();
  }, [icerikVar, gosterimSayaci]);

  if (!durum) return null;
  const b = panelBolumleri(durum, simdi, surukleniyor);
  const tek = durum.baglilar.length === 1;
  let orta;
  if (b.orta === 'hata') orta = <HataKarti hata={durum.hata} />;
  else if (b.orta === 'bagli')
    orta = durum.baglilar.map((s) => <BagliKarti key={s.acik} durum={durum} b={s} simdi={simdi} tek={tek} />);
  else orta = <BosKart />;

  // A new key for every showing: the content is built anew, its entrance plays again and the
  // sections' own state (the update question) is gone.
  return (
    <div key={gosterimSayaci} ref={kok} class={b.birakma ? 'mn surukle' : 'mn'}>
      <PanelBasligi durum={durum} />
      <GuncellemeCubugu durum={durum} />
      {orta}
      <DosyaSatiri durum={durum} simdi={simdi} />
      {b.kisayollar ? <Kisayollar /> : null}
      <SonBaglananlar durum={durum} simdi={simdi} />
      <KullanimSeridi durum={durum} />
      <PanelAlti durum={durum} />
      {b.birakma ? (
        <div class="mn-birak" aria-hidden="true">
          <OkSimgesi boy={28} />
          <span>Tablete göndermek için bırakın</span>
        </div>
      ) : null}
    </div>
  );
}
