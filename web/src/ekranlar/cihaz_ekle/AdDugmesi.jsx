// The computer's shown name in the waiting view: a button at rest, the name input while editing.
// Left with Enter or Escape, the editor gives the focus back to the button; left by a click
// elsewhere, the focus stays where the click put it.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { AdAlani } from '../../bilesenler/index.js';
import { komutlar } from '../../komutlar.js';
import { BilgisayarSimgesi, KalemSimgesi } from './simgeler.jsx';

export function AdDugmesi({ durum }) {
  const [duzenleniyor, setDuzenleniyor] = useState(false);
  const dugme = useRef(null);
  const odakGeri = useRef(false);
  useLayoutEffect(() => {
    if (duzenleniyor || !odakGeri.current) return;
    odakGeri.current = false;
    dugme.current?.focus();
  }, [duzenleniyor]);
  if (duzenleniyor) {
    // The input starts from the stored name (possibly empty), not from the shown one.
    return (
      <div class="ce-ad duzen">
        <BilgisayarSimgesi boy={18} />
        <AdAlani
          deger={durum.uygulama.ad}
          sistem={durum.sistem_adi}
          odakla
          enterdeAyril
          degisti={(ad) => komutlar.uygulamaYaz({ ...durum.uygulama, ad }).catch(() => {})}
          ayrildi={(tusla) => {
            odakGeri.current = tusla;
            setDuzenleniyor(false);
          }}
        />
      </div>
    );
  }
  return (
    <button ref={dugme} type="button" class="ce-ad" aria-label={`${durum.ad}. Adı değiştir`} onClick={() => setDuzenleniyor(true)}>
      <BilgisayarSimgesi boy={18} />
      <span class="ad">{durum.ad}</span>
      <span class="degistir">
        <KalemSimgesi />
        Adı değiştir
      </span>
    </button>
  );
}
