// The drawing rules of the shared controls: device tiles, section tiles and the product mark.
import { tabletMi } from "./adlar.js";

// Tile colour by device kind; an unknown kind is drawn as `Diger`.
export const karoRenkleri = Object.freeze({
  Windows: "#2F6FE4",
  Android: "#1F9D55",
  Mac: "#6B7393",
  Ios: "#5E5CE6",
  Harmony: "#D7263D",
  Diger: "#6B7393",
});

export const bolumRenkleri = Object.freeze({ gorunum: "#8E5BD9", genel: "#6B7393" });

export function karoRengi(tur) {
  return karoRenkleri[tur] ?? karoRenkleri.Diger;
}

// Glyph edge, stroke width and corner radius of a tile `boy` CSS pixels wide, by size band.
export function karoOlculeri(boy) {
  if (boy > 60) return { glif: Math.round(boy * 0.52), cizgi: 1.7, yaricap: Math.round(boy * 0.3) };
  if (boy > 30) return { glif: 24, cizgi: 1.9, yaricap: 10 };
  return { glif: 13, cizgi: 2.4, yaricap: 5 };
}

// Tablets are drawn lying sideways with their button on the right; every other kind as a monitor.
export function karoCizimi(tur) {
  return tabletMi(tur) ? "tablet" : "monitor";
}

// The mark's view box: origin (1, 11), 36 units high, 92 wide with the waves and 68 without.
export function isaretKutusu(dalgali) {
  return { x: 1, y: 11, genislik: dalgali ? 92 : 68, yukseklik: 36 };
}

// The mark's drawn width for a height, in CSS pixels.
export function isaretGenisligi(yukseklik, dalgali) {
  const k = isaretKutusu(dalgali);
  return (yukseklik * k.genislik) / k.yukseklik;
}

// The height at which the mark is drawn `genislik` CSS pixels wide.
export function isaretYuksekligi(genislik, dalgali) {
  const k = isaretKutusu(dalgali);
  return (genislik * k.yukseklik) / k.genislik;
}
