// The accent colour pair: the accent itself and the colour of text drawn on it.

// The accent colours offered, in display order; the first is the default.
export const vurguRenkleri = Object.freeze([
  Object.freeze({ ad: "Turuncu", renk: "#FF8A3D" }),
  Object.freeze({ ad: "Mavi", renk: "#6F86FF" }),
  Object.freeze({ ad: "Turkuaz", renk: "#2DD4BF" }),
  Object.freeze({ ad: "Mercan", renk: "#FF6B8A" }),
  Object.freeze({ ad: "Mor", renk: "#9B82FF" }),
]);

export const VARSAYILAN_VURGU = vurguRenkleri[0].renk;

const ALTI_HANE = /^#[0-9A-Fa-f]{6}$/;

// Relative luminance of a "#RRGGBB" colour (channels / 255, no gamma correction); null for any
// other text.
export function parlaklik(renk) {
  if (typeof renk !== "string" || !ALTI_HANE.test(renk)) return null;
  const kanal = (i) => parseInt(renk.slice(i, i + 2), 16) / 255;
  return 0.2126 * kanal(1) + 0.7152 * kanal(3) + 0.0722 * kanal(5);
}

// The values of `--vurgu` and `--vurgu-ustu` for a stored accent. Only "#RRGGBB" is taken (as
// written); anything else gives the default accent, so a hand-edited settings file cannot break
// the page's colours.
export function vurguDegerleri(renk) {
  let l = parlaklik(renk);
  if (l === null) {
    renk = VARSAYILAN_VURGU;
    l = parlaklik(renk);
  }
  return { vurgu: renk, vurguUstu: l > 0.5 ? "#1B0F06" : "#FFFFFF" };
}

// The offered colour that the stored accent names, letter case ignored; null for none.
export function seciliVurgu(renk) {
  if (typeof renk !== "string") return null;
  const aranan = renk.toUpperCase();
  return vurguRenkleri.find((v) => v.renk === aranan) ?? null;
}
