// A name input with a working text of its own: typing edits it (semicolons never get in), leaving
// the field saves the trimmed text when it differs from the stored name, Enter saves the same way
// and keeps the focus (so the keyboard goes on from the field), Escape restores the stored name and
// leaves without saving. A new stored name replaces the working text. `odakla` gives it the focus
// when it appears; `enterdeAyril` makes Enter leave the field instead (an editor that closes);
// `ayrildi(tusla)` hears that it was left, saved or not, and whether Enter or Escape left it.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { adDuzelt, gonderilecekAd } from '../mantik/cihaz_ekle.js';

export function AdAlani({
  deger,
  sistem,
  degisti,
  etiket = 'Bu bilgisayarın adı',
  uzunluk = 64,
  odakla = false,
  enterdeAyril = false,
  ayrildi: birakildi,
}) {
  const [, yenile] = useState(0);
  const alanRef = useRef(null);
  const calisan = useRef(deger);
  const saklanan = useRef(deger);
  if (saklanan.current !== deger) {
    saklanan.current = deger;
    calisan.current = deger;
  }

  const yazildi = (e) => {
    const alan = e.currentTarget;
    const ham = alan.value;
    const temiz = adDuzelt(ham);
    if (temiz !== ham) {
      // The caret stays where it was, less the semicolons taken out before it.
      const imlec = alan.selectionStart ?? ham.length;
      const once = adDuzelt(ham.slice(0, imlec)).length;
      alan.value = temiz;
      alan.setSelectionRange(once, once);
    }
    calisan.current = temiz;
    yenile((n) => n + 1);
  };
  // Focused in the same turn as it appears, so keys typed right after the click are not lost.
  useLayoutEffect(() => {
    if (odakla) alanRef.current?.focus();
  }, []);

  const kaydet = () => {
    const ad = gonderilecekAd(calisan.current, saklanan.current);
    if (ad !== null) degisti(ad);
  };
  // Set while a key leaves the field, for the owner to know.
  const tusla = useRef(false);
  const ayrildi = () => {
    kaydet();
    const t = tusla.current;
    tusla.current = false;
    birakildi?.(t);
  };
  const tus = (e) => {
    const alan = e.currentTarget;
    if (e.key === 'Enter') {
      e.preventDefault();
      if (!enterdeAyril) {
        kaydet();
        return;
      }
      tusla.current = true;
      alan.blur();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      calisan.current = saklanan.current;
      alan.value = saklanan.current;
      yenile((n) => n + 1);
      tusla.current = true;
      // Left on the next turn, once the restored text is in place: nothing differs, nothing is saved.
      setTimeout(() => alan.blur(), 0);
    }
  };

  return (
    <input
      ref={alanRef}
      type="text"
      class="ad-alani"
      aria-label={etiket}
      placeholder={sistem}
      maxLength={uzunluk}
      spellcheck={false}
      value={calisan.current}
      onInput={yazildi}
      onBlur={ayrildi}
      onKeyDown={tus}
    />
  );
}
