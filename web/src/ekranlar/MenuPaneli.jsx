// The tray panel's frame: a transparent window around the panel's own rounded card.
import { useEffect } from 'preact/hooks';
import { durumuIzle } from '../durum.js';
import { vurguyuIzle } from '../tema.js';

export function MenuPaneli() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  useEffect(() => {
    for (const e of [document.documentElement, document.body]) e.style.setProperty('background', 'transparent');
  }, []);
  if (!durum) return null;
  return <div class="mn" />;
}
