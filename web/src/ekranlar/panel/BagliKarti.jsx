// One live session's card: who, how the stream runs, the battery, and the two actions. Its
// `data-acik` makes it a drop target for files.
import { komutlar } from '../../komutlar.js';
import { ikinciSatir, olcuParcalari, olcumYazilari, pilKurali } from '../../mantik/bicim.js';
import { gonder } from './eylemler.js';
import { CarpiSimgesi, OkSimgesi, TabletSimgesi } from './simgeler.jsx';

export function PilRozeti({ pil }) {
  const p = pilKurali(pil);
  return (
    <span class={p.dusuk ? 'mn-pil dusuk' : 'mn-pil'} title={p.ipucu}>
      <svg aria-hidden="true" width="22" height="12" viewBox="0 0 26 14" fill="none">
        <rect x="0.75" y="0.75" width="21.5" height="12.5" rx="3.5" stroke="currentColor" stroke-width="1.5" opacity="0.6" />
        <rect x="23" y="4.5" width="2" height="5" rx="1" fill="currentColor" opacity="0.6" />
        <rect class="pil-dolu" x="2.5" y="2.5" width={p.doluluk} height="9" rx="1.5" fill="currentColor" />
        {pil[1] ? <path class="pil-simsek" d="M12.6 1.8L8.4 7.6h3.4l-1 4.6 4.4-6.1h-3.5z" /> : null}
      </svg>
      <span>{p.etiket}</span>
    </span>
  );
}

// A figure of the four equal cells: its unit is set smaller, and so is a long number, so that
// every value fits its cell.
function OlcuDegeri({ etiket, yazi }) {
  const p = olcuParcalari(etiket, yazi);
  return (
    <span class={p.boy ? `deger ${p.boy}` : 'deger'}>
      <span class="sayi">{p.sayi}</span>
      {p.birim ? <span class="birim">{p.birim}</span> : null}
    </span>
  );
}

// `b` is a row of `baglilar`; `tek` tells whether it is the only one (else the card is compact).
export function BagliKarti({ durum, b, simdi, tek }) {
  const k = durum.cihazlar.find((c) => c.acik === b.acik);
  return (
    <div class={tek ? 'mn-kart bagli mn-gir' : 'mn-kart bagli mn-gir kucuk'} data-acik={b.acik}>
      <div class="mn-kart-ust">
        <span class="mn-kart-simge">
          <TabletSimgesi boy={26} />
        </span>
        <div class="mn-kart-metin">
          <div class="mn-durum">
            <span class="nokta" />
            Bağlı
            {b.tasarruf ? <span class="mn-rozet">Pil tasarrufu</span> : null}
          </div>
          <div class="ad tek-satir">{k ? k.ad : b.ad}</div>
          <div class="alt-yazi tek-satir">{ikinciSatir(durum, b)}</div>
        </div>
        {b.pil ? <PilRozeti pil={b.pil} /> : null}
      </div>
      <div class="mn-olcumler">
        {olcumYazilari(b, simdi).map(([etiket, deger]) => (
          <div key={etiket}>
            <span class="etiket">{etiket}</span>
            <OlcuDegeri etiket={etiket} yazi={deger} />
          </div>
        ))}
      </div>
      <div class="mn-kart-dugmeler">
        <button
          type="button"
          class="mn-kes ikincil"
          title="Dosya gönder (ya da dosyayı panele sürükleyin)"
          onClick={() => gonder(komutlar.dosyaGonder(b.acik))}
        >
          <OkSimgesi boy={15} yukari />
          Dosya Gönder
        </button>
        <button type="button" class="mn-kes" onClick={() => gonder(komutlar.baglantiyiKes(b.acik))}>
          <CarpiSimgesi />
          Bağlantıyı Kes
        </button>
      </div>
    </div>
  );
}
