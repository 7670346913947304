// The arithmetic of the arrangement editor: where the device's screen sits beside the main screen
// for a side (`Sol`, `Sag`, `Ust`, `Alt`) and an offset `kayma` (0..1000 thousandths of the slide
// range, or none), how a drag or an arrow key turns into a new side and offset, and how both
// screens are laid out in the panel. Screen units are pixels of the main screen, which spans
// (0, 0)..(hw, hh); drawing units are CSS pixels from the panel's top-left corner, never rounded.

export const PANEL_YUKSEKLIGI = 230;
export const ILK_GENISLIK = 560; // panel width until it has been measured
const YAN_YANA_PAY = 0.88;
const UST_USTE_PAY = 0.84;
const KENAR_BOLENI = 6;
const OLCEK = 1000;
const SHIFT_ADIMI = 50;
const BIRAKMA_ESIGI = 2;
const GENISLIK_TOLERANSI = 1;

export const yanSozleri = Object.freeze({ Sol: "solunda", Sag: "sağında", Ust: "üstünde", Alt: "altında" });

const dikeyKenar = (yan) => yan === "Sol" || yan === "Sag";

// The device's along-edge positions [lo, hi] for its size d and the main screen's size h along the
// edge: at either end the two screens still share n units of the edge.
export function kaymaAraligi(d, h) {
  const n = Math.max(1, Math.floor(Math.min(d, h) / KENAR_BOLENI));
  return [n - d, h - n];
}

// Top-left corner [x, y] of the device's screen. An offset above 1000 acts as 1000; none puts the
// device level with the main screen's top on `Sol` and `Sag` and centres it on `Ust` and `Alt`.
export function dizilisKonumu(yan, kayma, [hw, hh], [dw, dh]) {
  const boyunca = (d, h) => {
    const [lo, hi] = kaymaAraligi(d, h);
    return lo + ((hi - lo) * Math.min(OLCEK, kayma)) / OLCEK;
  };
  const yok = kayma === null || kayma === undefined;
  switch (yan) {
    case "Sag":
      return [hw, yok ? 0 : boyunca(dh, hh)];
    case "Sol":
      return [-dw, yok ? 0 : boyunca(dh, hh)];
    case "Ust":
      return [yok ? (hw - dw) / 2 : boyunca(dw, hw), -dh];
    case "Alt":
      return [yok ? (hw - dw) / 2 : boyunca(dw, hw), hh];
  }
  throw new RangeError(`bilinmeyen yan: ${yan}`);
}

// The offset 0..1000 of a device corner at (x, y) on the given side. A half rounds up; a slide
// range of no length (both screens one unit long) gives 0 instead of dividing by zero.
export function kaymaBul(yan, x, y, [hw, hh], [dw, dh]) {
  const [p, [lo, hi]] = dikeyKenar(yan) ? [y, kaymaAraligi(dh, hh)] : [x, kaymaAraligi(dw, hw)];
  if (hi === lo) return 0;
  const k = Math.round(((p - lo) / (hi - lo)) * OLCEK);
  return Math.min(OLCEK, Math.max(0, k));
}

// The offset of the default place (offset none) on that side.
export function varsayilanKayma(yan, mac, cihaz) {
  const [x, y] = dizilisKonumu(yan, null, mac, cihaz);
  return kaymaBul(yan, x, y, mac, cihaz);
}

// The side that a centre offset (ox, oy) points to, each measured against the distance (nx, ny) at
// which the two screens would just touch. A tie, and no offset at all, go to a vertical side.
export function yanBul(ox, oy, nx, ny) {
  const a = ox / nx;
  const b = oy / ny;
  if (Math.abs(a) > Math.abs(b)) return a > 0 ? "Sag" : "Sol";
  return b > 0 ? "Alt" : "Ust";
}

// Both rectangles in the panel of width W, drawn from the stored side and offset: the scale u (CSS
// pixels per screen unit), the origin (ox0, oy0) of the main screen, and each rectangle as
// {sol, ust, genislik, yukseklik}.
export function dizilisYerlesimi(W, yan, kayma, mac, cihaz) {
  const [hw, hh] = mac;
  const [dw, dh] = cihaz;
  const u = Math.min((W * YAN_YANA_PAY) / (hw + dw), (PANEL_YUKSEKLIGI * UST_USTE_PAY) / (hh + dh));
  const [x, y] = dizilisKonumu(yan, kayma, mac, cihaz);
  const sol = Math.min(0, x);
  const ust = Math.min(0, y);
  const sag = Math.max(hw, x + dw);
  const alt = Math.max(hh, y + dh);
  const ox0 = W / 2 - ((sol + sag) / 2) * u;
  const oy0 = PANEL_YUKSEKLIGI / 2 - ((ust + alt) / 2) * u;
  return {
    u,
    ox0,
    oy0,
    mac: { sol: ox0, ust: oy0, genislik: hw * u, yukseklik: hh * u },
    cihaz: { sol: ox0 + x * u, ust: oy0 + y * u, genislik: dw * u, yukseklik: dh * u },
  };
}

// Where a device rectangle dragged to (sol, ust) would snap, through the layout `y` of the stored
// place (which stays put during the drag): {yan, kayma, sol, ust}.
export function suruklemeHedefi(y, mac, cihaz, sol, ust) {
  const [hw, hh] = mac;
  const [dw, dh] = cihaz;
  const { u, ox0, oy0 } = y;
  const ox = sol + (dw * u) / 2 - (ox0 + (hw * u) / 2);
  const oy = ust + (dh * u) / 2 - (oy0 + (hh * u) / 2);
  const yan = yanBul(ox, oy, ((hw + dw) / 2) * u, ((hh + dh) / 2) * u);
  const kayma = kaymaBul(yan, (sol - ox0) / u, (ust - oy0) / u, mac, cihaz);
  const [x, yy] = dizilisKonumu(yan, kayma, mac, cihaz);
  return { yan, kayma, sol: ox0 + x * u, ust: oy0 + yy * u };
}

// The change a release commits, or null: only a new side or a snapped place more than 2 CSS
// pixels (horizontal plus vertical) from the stored one writes, so a click never turns an offset
// of none into a number.
export function birakmaDegisimi(yan, saklanan, hedef) {
  const uzaklik = Math.abs(hedef.sol - saklanan.sol) + Math.abs(hedef.ust - saklanan.ust);
  if (hedef.yan === yan && uzaklik <= BIRAKMA_ESIGI) return null;
  return { yan: hedef.yan, kayma: hedef.kayma };
}

const TUS_YANLARI = Object.freeze({ ArrowLeft: "Sol", ArrowRight: "Sag", ArrowUp: "Ust", ArrowDown: "Alt" });

// An arrow key on the focused device rectangle: `islendi` says whether the key is the editor's
// (its default action is then suppressed), `degisim` the change to write or null. Without Shift
// the key picks a side; with Shift it steps 50 thousandths along the stored side's edge.
export function tusDegisimi(tus, shift, yan, kayma, mac, cihaz) {
  const tusYani = TUS_YANLARI[tus];
  if (!tusYani) return { islendi: false, degisim: null };
  if (!shift) {
    return { islendi: true, degisim: tusYani === yan ? null : { yan: tusYani, kayma: null } };
  }
  const adimlar = dikeyKenar(yan) ? { ArrowUp: -1, ArrowDown: 1 } : { ArrowLeft: -1, ArrowRight: 1 };
  const s = adimlar[tus];
  if (!s) return { islendi: true, degisim: null };
  // A stored offset above 1000 acts as 1000, here as everywhere.
  const c = kayma === null || kayma === undefined ? varsayilanKayma(yan, mac, cihaz) : Math.min(OLCEK, kayma);
  return { islendi: true, degisim: { yan, kayma: Math.min(OLCEK, Math.max(0, c + SHIFT_ADIMI * s)) } };
}

// The panel width after a measurement: changes of at most one pixel are ignored.
export function genislikGuncelle(W, olculen) {
  return Math.abs(olculen - W) > GENISLIK_TOLERANSI ? olculen : W;
}

// The device rectangle's accessible label.
export function cihazEtiketi(cihazAdi, macAdi, yan) {
  return (
    `${cihazAdi}, ${macAdi} ekranının ${yanSozleri[yan]}. Yerini değiştirmek için sürükleyin ` +
    "ya da ok tuşlarına basın; Shift ile ok tuşları kenar boyunca kaydırır."
  );
}
