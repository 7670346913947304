// The settings window: the sidebar with the search, the known devices, the two sections and the
// product footer; the page area with its title, the warning banners and the selected page. The
// frame's own state is the selection and the search text; everything else is the snapshot's.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { BolumKarosu, Isaret, Karo } from '../bilesenler/index.js';
import { durumuIzle } from '../durum.js';
import { komutlar } from '../komutlar.js';
import { cihazlariSuz } from '../mantik/arama.js';
import { kenarBosYazisi, secimBasligi, secimKurali, uyarilar } from '../mantik/cerceve.js';
import { vurguyuIzle } from '../tema.js';
import { CihazSayfasi } from './ayarlar/CihazSayfasi.jsx';
import { GenelSayfasi } from './ayarlar/GenelSayfasi.jsx';
import { GorunumSayfasi } from './ayarlar/GorunumSayfasi.jsx';
import { gonder } from './ayarlar/yaz.js';

const BOLUMLER = [
  ['gorunum', 'Görünüm'],
  ['genel', 'Genel'],
];

function Kenar({ durum, secim, sec, arama, setArama }) {
  const listelenen = cihazlariSuz(durum.cihazlar, arama);
  const bos = kenarBosYazisi(durum.cihazlar, listelenen);
  const bagli = new Set(durum.baglilar.map((b) => b.acik));
  const gecerli = (tur, acik) => (secim.tur === tur && (tur !== 'cihaz' || secim.acik === acik) ? 'page' : undefined);
  return (
    <nav class="kenar" aria-label="Cihazlar ve bölümler">
      <div class="kenar-ust" data-surukleme-alani="true" />
      <label class="arama">
        <svg width="13" height="13" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" aria-hidden="true">
          <circle cx="11" cy="11" r="7" />
          <path d="M20 20l-3.5-3.5" />
        </svg>
        <input
          type="search"
          placeholder="Ara"
          aria-label="Cihazlarda ara"
          value={arama}
          onInput={(e) => setArama(e.currentTarget.value)}
        />
      </label>
      <div class="kenar-baslik">
        Cihazlar
        <button type="button" class="kenar-ekle" aria-label="Cihaz Ekle" title="Cihaz Ekle" onClick={() => gonder(komutlar.pencere('cihaz-ekle'))}>
          <svg width="11" height="11" viewBox="0 0 12 12" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" aria-hidden="true">
            <path d="M6 1.5v9M1.5 6h9" />
          </svg>
        </button>
      </div>
      {listelenen.map((c) => (
        <button
          key={c.acik}
          type="button"
          class="kenar-oge"
          aria-current={gecerli('cihaz', c.acik)}
          onClick={() => sec({ tur: 'cihaz', acik: c.acik })}
        >
          <Karo tur={c.tur} boy={20} />
          <span class="ad">{c.ad}</span>
          {bagli.has(c.acik) ? <span class="nokta yesil" role="img" aria-label="Bağlı" /> : null}
        </button>
      ))}
      {bos ? <div class="kenar-bos">{bos}</div> : null}
      <div class="kenar-ayrac" aria-hidden="true" />
      {BOLUMLER.map(([tur, ad]) => (
        <button key={tur} type="button" class="kenar-oge" aria-current={gecerli(tur)} onClick={() => sec({ tur })}>
          <BolumKarosu tur={tur} />
          <span class="ad">{ad}</span>
        </button>
      ))}
      <div class="marka">
        <Isaret yukseklik={13} dolu={Boolean(durum.bagli)} />
        <span>
          <b>Ravez</b> Oduvavi {durum.surum}
        </span>
      </div>
    </nav>
  );
}

// Which page a selection shows: one per device, one per section (the page's key below).
const sayfaAnahtari = (secim) => (secim ? (secim.tur === 'cihaz' ? `cihaz:${secim.acik}` : secim.tur) : null);

function Sayfa({ durum, secim }) {
  if (secim.tur === 'gorunum') return <GorunumSayfasi durum={durum} />;
  if (secim.tur === 'genel') return <GenelSayfasi durum={durum} />;
  const cihaz = durum.cihazlar.find((c) => c.acik === secim.acik);
  // A new page for every device, so nothing of one device's page carries over to another's.
  return cihaz ? <CihazSayfasi key={cihaz.acik} cihaz={cihaz} durum={durum} /> : null;
}

export function AyarlarPenceresi() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  const [secim, setSecim] = useState(null);
  const [arama, setArama] = useState('');
  // The selection rule runs for every snapshot and every choice: a forgotten device gives way to
  // the first one left, or Genel. The stored selection follows it against the latest choice, so an
  // effect that runs after a click never puts back the selection the click replaced.
  const gecerli = secimKurali(durum, secim);
  useEffect(() => {
    if (gecerli !== secim) setSecim((eski) => secimKurali(durum, eski));
  }, [gecerli, secim]);
  // A page that goes while the focus is in it (a forgotten device's) leaves the focus nowhere: it
  // goes to the sidebar entry of the page shown next, so the keyboard goes on from there.
  const sayfa = sayfaAnahtari(gecerli);
  const oncekiSayfa = useRef(sayfa);
  useLayoutEffect(() => {
    const onceki = oncekiSayfa.current;
    oncekiSayfa.current = sayfa;
    if (onceki === null || onceki === sayfa) return;
    const odak = document.activeElement;
    if (odak && odak !== document.body && odak.isConnected) return;
    document.querySelector('.kenar .kenar-oge[aria-current="page"]')?.focus();
  }, [sayfa]);
  if (!durum || !gecerli) return null;
  return (
    <div class="pencere">
      <Kenar durum={durum} secim={gecerli} sec={setSecim} arama={arama} setArama={setArama} />
      <main class="icerik">
        <div class="icerik-ust" data-surukleme-alani="true">
          <h1 data-surukleme-alani="true">{secimBasligi(durum, gecerli)}</h1>
        </div>
        <div class="icerik-govde">
          {uyarilar(durum).map((u) => (
            <div key={u.metin} class="uyari" role="alert">
              <span>{u.metin}</span>
              {u.dugme ? (
                <button type="button" class="dugme" onClick={() => gonder(komutlar.ac('apple-devices'))}>
                  {u.dugme}
                </button>
              ) : null}
            </div>
          ))}
          <Sayfa key={gecerli.tur === 'cihaz' ? `cihaz:${gecerli.acik}` : gecerli.tur} durum={durum} secim={gecerli} />
        </div>
      </main>
    </div>
  );
}
