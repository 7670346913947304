// Keyboard focus rules that need no DOM.

// The control that Tab (Shift+Tab with `geri`) gives the focus to, among `adet` controls in their
// order, when the one at `sira` holds it (-1: none of them does): the next one, the first after the
// last and the last before the first, so the focus never leaves them. null when there is none.
export function sekmeHedefi(adet, sira, geri) {
  if (adet <= 0) return null;
  if (sira < 0 || sira >= adet) return geri ? adet - 1 : 0;
  return (sira + (geri ? adet - 1 : 1)) % adet;
}
