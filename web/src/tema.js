// The accent colour of the page: the pair of root properties that the style sheet paints with.
import { useEffect } from 'preact/hooks';
import { vurguDegerleri } from './mantik/vurgu.js';

// `renk` is the stored setting; anything but "#RRGGBB" paints the default accent.
export function vurguyuUygula(renk, kok = document.documentElement) {
  const { vurgu, vurguUstu } = vurguDegerleri(renk);
  kok.style.setProperty('--vurgu', vurgu);
  kok.style.setProperty('--vurgu-ustu', vurguUstu);
}

// Each screen follows `uygulama.vurgu` of its snapshot; until one carries it, the style sheet's
// own pair holds.
export function vurguyuIzle(durum) {
  const renk = durum?.uygulama?.vurgu;
  useEffect(() => {
    if (renk !== undefined && renk !== null) vurguyuUygula(renk);
  }, [renk]);
}
