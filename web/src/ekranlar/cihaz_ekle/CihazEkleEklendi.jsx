// The added view: the success mark and the card of the device that has just been paired.
import { Karo } from '../../bilesenler/index.js';
import { komutlar } from '../../komutlar.js';
import { sozcukBicimleri } from '../../mantik/adlar.js';
import { bagliMi, eklendiAltSatiri, turIfadeleri } from '../../mantik/cihaz_ekle.js';

function BasariIsareti() {
  return (
    <div class="ce-basari" role="img" aria-label="Eklendi">
      <div class="ce-daire">
        <svg aria-hidden="true" width="44" height="44" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round">
          <path d="M5 12.5l4.5 4.5L19 7.5" />
        </svg>
      </div>
      {['p1', 'p2', 'p3', 'p4'].map((p) => (
        <span key={p} class={`ce-parca ${p}`} />
      ))}
    </div>
  );
}

// `baskaEkle` goes back to waiting with pairing on again; `kapat` closes the window.
export function CihazEkleEklendi({ durum, cihaz, baskaEkle, kapat }) {
  const ayarlariAc = () => {
    // The window closes once the host has the request, so the request is not lost with the page.
    komutlar.pencere('ayarlar').catch(() => {}).finally(kapat);
  };
  return (
    <>
      <div class="ce-govde ce-eklendi">
        <BasariIsareti />
        <div class="ce-yeni yesil">Cihaz eklendi</div>
        <h1 class="tek-satir" title={cihaz.ad}>
          {cihaz.ad}
        </h1>
        <p>
          Bu {turIfadeleri[cihaz.tur] ?? turIfadeleri.Diger} artık {sozcukBicimleri.in} ikinci ekranı olabilir. Sonraki
          bağlantılarda onay istenmez.
        </p>
        <div class="ce-cihaz ce-gir g2">
          <Karo tur={cihaz.tur} boy={44} />
          <div class="ce-cihaz-metin">
            <span class="ad tek-satir">{cihaz.ad}</span>
            <span class="alt-yazi tek-satir">{eklendiAltSatiri(cihaz)}</span>
          </div>
          {bagliMi(durum, cihaz.acik) ? <span class="ce-rozet">Bağlı</span> : null}
        </div>
      </div>
      <div class="ce-alt">
        <button type="button" class="ce-dugme" onClick={baskaEkle}>
          Başka Cihaz Ekle
        </button>
        <button type="button" class="ce-dugme ana" onClick={ayarlariAc}>
          Ayarlarını Aç
        </button>
      </div>
    </>
  );
}
