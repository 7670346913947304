// The computer's shown name in the waiting view: a button at rest, the name input while editing.
import { useState } from 'preact/hooks';
import { AdAlani } from '../../bilesenler/index.js';
import { komutlar } from '../../komutlar.js';
import { BilgisayarSimgesi, KalemSimgesi } from './simgeler.jsx';

export function AdDugmesi({ durum }) {
  const [duzenleniyor, setDuzenleniyor] = useState(false);
  if (duzenleniyor) {
    // The input starts from the stored name (possibly empty), not from the shown one.
    return (
      <div class="ce-ad duzen">
        <BilgisayarSimgesi boy={18} />
        <AdAlani
          deger={durum.uygulama.ad}
          sistem={durum.sistem_adi}
          odakla
          degisti={(ad) => komutlar.uygulamaYaz({ ...durum.uygulama, ad }).catch(() => {})}
          ayrildi={() => setDuzenleniyor(false)}
        />
      </div>
    );
  }
  return (
    <button type="button" class="ce-ad" aria-label={`${durum.ad}. Adı değiştir`} onClick={() => setDuzenleniyor(true)}>
      <BilgisayarSimgesi boy={18} />
      <span class="ad">{durum.ad}</span>
      <span class="degistir">
        <KalemSimgesi />
        Adı değiştir
      </span>
    </button>
  );
}
