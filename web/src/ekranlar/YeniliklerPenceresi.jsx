// The what's-new window: this version's notes as a story, one item at a time with its scene and a
// step every six seconds, or as a list. The first snapshot that shows the running version unseen
// tells the host it has been seen. Nothing is stored.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { durumuIzle } from '../durum.js';
import { komutlar } from '../komutlar.js';
import { getCurrentWindow } from '../kopru.js';
import {
  ADIM_SURESI,
  bolutSiniflari,
  gorulduGerekir,
  hikayeBaslangici,
  hikayeBasligi,
  hikayeDugmeleri,
  hikayeOlayi,
  hikayeSaati,
  surumBul,
} from '../mantik/hikaye.js';
import { vurguyuIzle } from '../tema.js';
import { gonder } from './ayarlar/yaz.js';
import { ListeSimgesi } from './yenilikler/listeSimgeleri.jsx';
import { Sahne } from './yenilikler/Sahne.jsx';

const kapat = () => gonder(getCurrentWindow().close());

// The button that holds the keyboard focus when its view opens, from its first frame on.
function useOdak() {
  const r = useRef(null);
  useLayoutEffect(() => r.current?.focus(), []);
  return r;
}

function YeniliklerHikayesi({ surum, kayit, h, olay }) {
  const oge = kayit.yenilikler[h.adim];
  const dugmeler = hikayeDugmeleri(h);
  const birincil = useOdak();
  return (
    <div class={h.duraklatildi ? 'yh dur' : 'yh'} style={{ '--sure': `${ADIM_SURESI}ms` }}>
      <div class="ce-ust" data-surukleme-alani="true" />
      <div class="yh-cubuklar" aria-hidden="true">
        {bolutSiniflari(h).map((s, i) => (
          // The current segment starts empty at every step.
          <span key={s === 'simdi' ? `simdi-${h.adim}` : i} class={s || undefined} />
        ))}
      </div>
      <div class="yh-ust">
        <span>{hikayeBasligi(surum, h)}</span>
        <button type="button" onClick={() => olay({ tur: 'liste' })}>
          Tümünü gör
        </button>
      </div>
      <div class="yh-sahne-kutu" onPointerEnter={() => olay({ tur: 'ustunde' })} onPointerLeave={() => olay({ tur: 'disinda' })}>
        <Sahne key={h.adim} simge={oge.simge} dur={h.duraklatildi} />
        <button type="button" class="yh-dokun geri" aria-label="Önceki yenilik" onClick={() => olay({ tur: 'geri' })} />
        <button type="button" class="yh-dokun ileri" aria-label="Sonraki yenilik" onClick={() => olay({ tur: 'ileri' })} />
      </div>
      <div key={h.adim} class="yh-metin yh-gir" aria-live="polite">
        <h2>{oge.baslik}</h2>
        <p>{oge.aciklama}</p>
      </div>
      <div class="yn-alt">
        <button type="button" class="ce-dugme" onClick={kapat}>
          Kapat
        </button>
        <div>
          <button type="button" class="ce-dugme" disabled={dugmeler.geriKapali} onClick={() => olay({ tur: 'geri' })}>
            Geri
          </button>
          <button
            ref={birincil}
            type="button"
            class="ce-dugme ana"
            onClick={() => (dugmeler.birincil === 'Son' ? kapat() : olay({ tur: 'ileri' }))}
          >
            {dugmeler.birincil}
          </button>
        </div>
      </div>
    </div>
  );
}

// The screen part of the product mark, filled, with one pulsing signal arc.
function ListeLogosu() {
  const isilti = 'M12 0C13 8 16 11 24 12 16 13 13 16 12 24 11 16 8 13 0 12 8 11 11 8 12 0z';
  return (
    <div class="yn-logo">
      <svg width="46" height="36" viewBox="0 0 34 26" fill="none" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">
        <g class="yn-isaret" stroke-width="3.6">
          <rect x="3" y="10" width="15" height="11.5" rx="3" />
          <path d="M10 4h11.5a3 3 0 0 1 3 3v7.3" />
        </g>
        <path class="yn-yanki" d="M28.5 9A8 8 0 0 1 28.5 21" stroke-width="2.6" />
      </svg>
      <svg class="yn-isilti" width="18" height="18" viewBox="0 0 24 24" aria-hidden="true">
        <path d={isilti} />
      </svg>
      <svg class="yn-isilti k" width="11" height="11" viewBox="0 0 24 24" aria-hidden="true">
        <path d={isilti} />
      </svg>
    </div>
  );
}

function YeniliklerListesi({ surum, kayit, olay }) {
  const birincil = useOdak();
  return (
    <div class="yn">
      <div class="ce-ust" data-surukleme-alani="true" />
      <div class="yn-ust">
        <ListeLogosu />
        <span class="yn-surum">Sürüm {surum} kuruldu</span>
        <h1>Yenilikler</h1>
      </div>
      <div class="yn-liste">
        {kayit.yenilikler.map((y, i) => (
          <div key={y.simge} class="yn-oge" style={{ animationDelay: `${0.06 + 0.05 * i}s` }}>
            <ListeSimgesi simge={y.simge} />
            <div class="yn-metin">
              <b>{y.baslik}</b>
              <span>{y.aciklama}</span>
            </div>
          </div>
        ))}
      </div>
      <div class="yn-alt">
        <button type="button" class="ce-dugme" onClick={() => olay({ tur: 'hikaye' })}>
          Hikâye olarak izle
        </button>
        <button ref={birincil} type="button" class="ce-dugme ana" onClick={kapat}>
          Kapat
        </button>
      </div>
    </div>
  );
}

export function YeniliklerPenceresi() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  const [h, setH] = useState(hikayeBaslangici);
  const olay = (o) => setH((eski) => hikayeOlayi(eski, o, Date.now()));
  const surum = durum?.surum;
  const kayit = durum ? surumBul(surum) : null;
  const n = kayit ? kayit.yenilikler.length : 0;

  // Marks the running version as seen once per new version the snapshots show.
  const gorulen = useRef(undefined);
  useEffect(() => {
    if (!durum || durum.surum === gorulen.current) return;
    if (gorulduGerekir(gorulen.current, durum)) gonder(komutlar.yeniliklerGoruldu());
    gorulen.current = durum.surum;
  }, [durum]);

  useEffect(() => {
    if (n !== h.n) olay({ tur: 'adet', n });
  }, [n]);

  // The pending step, timed by the story's own state.
  useEffect(() => {
    if (h.bitis === null) return undefined;
    const z = setTimeout(() => setH((eski) => hikayeSaati(eski, Date.now())), Math.max(0, h.bitis - Date.now()));
    return () => clearTimeout(z);
  }, [h]);

  // The arrows move the story in both views, once the first snapshot is there.
  useEffect(() => {
    if (!durum) return undefined;
    const tus = (e) => {
      if (e.key === 'ArrowRight') olay({ tur: 'ileri' });
      else if (e.key === 'ArrowLeft') olay({ tur: 'geri' });
    };
    window.addEventListener('keydown', tus);
    return () => window.removeEventListener('keydown', tus);
  }, [Boolean(durum)]);

  if (!durum) return null;
  // Drawn with the record's count from the first snapshot on; the story's timer follows it.
  const gorunen = { ...h, n };
  return h.listede ? (
    <YeniliklerListesi surum={surum} kayit={kayit} olay={olay} />
  ) : (
    <YeniliklerHikayesi surum={surum} kayit={kayit} h={gorunen} olay={olay} />
  );
}
