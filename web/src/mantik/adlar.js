// Display names and word forms that several screens print, and the small texts built from them.

// Quality presets in the order of the drop-down that offers them.
export const kaliteAdlari = Object.freeze({
  EnIyi: "En iyi",
  Dengeli: "Dengeli",
  PilTasarrufu: "Pil tasarrufu",
});

export const turAdlari = Object.freeze({
  Windows: "Windows",
  Android: "Android",
  Mac: "Mac",
  Ios: "iPad",
  Harmony: "HarmonyOS",
  Diger: "Cihaz",
});

const TABLETLER = new Set(["Android", "Ios", "Harmony"]);

// The kinds that are tablets (`Mac`, `Windows` and `Diger` are not).
export function tabletMi(tur) {
  return TABLETLER.has(tur);
}

// Case forms of "bilgisayar": screens take the word from here and never spell it themselves.
export const sozcukBicimleri = Object.freeze({
  yalin: "bilgisayar",
  in: "bilgisayarın",
  i: "bilgisayarı",
  e: "bilgisayara",
  te: "bilgisayarda",
});

// Parts of one line are separated by a middle dot between single spaces.
export const ARA = " · ";

// A size: the multiplication sign between single spaces.
export function boyutYazisi(genislik, yukseklik) {
  return `${genislik} × ${yukseklik}`;
}

// The last mode of a known device (a `cihazlar` row).
export function sonKipYazisi(cihaz) {
  const son = cihaz.son;
  if (!son) return "Henüz bağlanmadı";
  return `${boyutYazisi(son[0], son[1])}, ${son[2]} Hz`;
}

// The network as the pages name it: the user's name for it, else its key followed by ".x";
// null without a network.
export function agEtiketi(ag) {
  if (!ag) return null;
  return ag.ad ? ag.ad : `${ag.anahtar}.x`;
}
