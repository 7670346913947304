// The opening logo's geometry and timing: the two initials stand side by side, then slide apart
// while the rest of each word is uncovered, and the screen at the right fills with the accent.
// L1 and L2 are the drawn lengths of the two texts, measured once the fonts are ready.

export const BEKLEME_MS = 250;
export const ACILMA_MS = 550;

// The view box {x, y, genislik, yukseklik}: it grows about the centre line x = 35.
export function logoKutusu(olcum, dalgali) {
  const W = 68 + (olcum ? olcum.L1 + olcum.L2 + 9.5 : 0) + (dalgali ? 24 : 0);
  return { x: 35 - W / 2, y: 11, genislik: W, yukseklik: 36 };
}

// The pose for a progress e (0..1): the moves of the three groups, the widths of the two clips,
// which texts show and whether the screen is filled.
export function logoPozu(olcum, e, dolu) {
  const d = (olcum?.L1 ?? 0) + 8;
  const f = (olcum?.L2 ?? 0) + 1.5;
  return {
    dis: (-(d + f) / 2) * e,
    ikinci: d * e,
    ekran: (d + f) * e,
    klip1: Math.max(0, d * e),
    klip2: Math.max(0, f * e),
    metin1: d * e > 1.5,
    metin2: f * e > 1.5,
    dolu,
  };
}

export const yavaslat = (x) => 1 - (1 - x) ** 3;

// Where a run stands `gecen` ms after it began: {e, dolu, bitti}.
export function logoAni(gecen) {
  if (gecen < BEKLEME_MS) return { e: 0, dolu: false, bitti: false };
  const t = gecen - BEKLEME_MS;
  if (t < ACILMA_MS) return { e: yavaslat(t / ACILMA_MS), dolu: false, bitti: false };
  return { e: 1, dolu: true, bitti: true };
}
