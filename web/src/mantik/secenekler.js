// The device settings page's derived values: the option lists of its three drop-downs, the size
// the arrangement editor draws the device at, which rows a kind of device has, and the header's
// summary. Drop-down values are texts; options are [value, label] pairs.
import { ARA, agEtiketi, boyutYazisi, kaliteAdlari, sonKipYazisi, sozcukBicimleri, tabletMi, turAdlari } from "./adlar.js";

export const kaliteAciklamalari = Object.freeze({
  EnIyi: "Ekranın ve bilgisayarın kaldırdığı en yüksek kare hızı ve netlik.",
  Dengeli: "En çok 60 kare ve orta bit hızı: ağ ve pil biraz rahatlar.",
  PilTasarrufu: "30 kare, daha düşük çözünürlük ve bit hızı: tabletin pili uzun gider.",
});

const BILGISAYARLAR = new Set(["Windows", "Diger"]);

// Which kind-bound rows and groups the page shows (a `Mac` is neither tablet nor computer here).
export function turSatirlari(tur) {
  const tablet = tabletMi(tur);
  const bilgisayar = BILGISAYARLAR.has(tur);
  return { pilTasarrufu: tablet, fareVeKlavye: bilgisayar, dokunma: tablet };
}

// The size the device's own screen is known by: `panel`, else the last stream `son`, else none.
export function referansBoyutu(cihaz) {
  if (cihaz.panel) return [cihaz.panel[0], cihaz.panel[1]];
  if (cihaz.son) return [cihaz.son[0], cihaz.son[1]];
  return null;
}

const cift = (v) => Math.round(v / 2) * 2;
const cozunurlukMetni = ([g, y]) => `${g}x${y}`;

export function cozunurlukSecenekleri(cihaz) {
  const ref = referansBoyutu(cihaz);
  const liste = [];
  if (ref) {
    for (const f of [0.75, 2 / 3, 0.5]) {
      const g = cift(ref[0] * f);
      const metin = cozunurlukMetni([g, cift(ref[1] * f)]);
      if (g >= 640 && !liste.includes(metin)) liste.push(metin);
    }
  }
  const saklanan = cihaz.ayar.cozunurluk ? cozunurlukMetni(cihaz.ayar.cozunurluk) : "";
  if (saklanan && !liste.includes(saklanan)) liste.push(saklanan);
  return {
    deger: saklanan,
    secenekler: [
      ["", ref ? `Cihazın ekranı (${boyutYazisi(ref[0], ref[1])})` : "Cihazın ekranı"],
      ...liste.map((m) => [m, m.replace("x", " × ")]),
    ],
  };
}

// The `cozunurluk` a resolution choice writes.
export function cozunurlukSecimi(deger) {
  if (!deger) return null;
  return deger.split("x").map(Number);
}

// The highest refresh rate the device reports, 60 when it reports none.
export function enYuksekHz(cihaz) {
  return cihaz.panel?.[2] || cihaz.son?.[2] || 60;
}

export function yenilemeSecenekleri(cihaz) {
  const ust = enYuksekHz(cihaz);
  const secenekler = [["", `Otomatik (${ust} Hz’e kadar)`]];
  for (const hz of [60, 30]) if (hz < ust) secenekler.push([String(hz), `${hz} Hz`]);
  // A stored rate that the list does not offer is given to the drop-down as it is.
  return { deger: cihaz.ayar.hz ? String(cihaz.ayar.hz) : "", secenekler };
}

// The `hz` a refresh choice writes.
export function yenilemeSecimi(deger) {
  return deger ? Number(deger) : null;
}

export function kaliteSecenekleri() {
  return Object.entries(kaliteAdlari);
}

// The device's size as the arrangement editor draws it; a dense screen (200 or more) counts half.
export function dizilisBoyutu(cihaz) {
  const [g, y] = cihaz.ayar.cozunurluk ?? referansBoyutu(cihaz) ?? [1920, 1080];
  if (cihaz.panel && cihaz.panel[3] >= 200) return [g / 2, y / 2];
  return [g, y];
}

export function canliOturum(durum, cihaz) {
  return durum.baglilar.find((b) => b.acik === cihaz.acik) ?? null;
}

// The header's summary line after the dot: kind, state and the live or last mode.
export function ozetSatiri(durum, cihaz) {
  const b = canliOturum(durum, cihaz);
  let ozet;
  if (b) {
    ozet = `${boyutYazisi(b.genislik, b.yukseklik)}, ${b.hz} Hz`;
    if (b.pil) ozet += `${ARA}pil %${b.pil[0]}`;
  } else {
    ozet = sonKipYazisi(cihaz);
  }
  return [turAdlari[cihaz.tur], b ? "Bağlı" : "Bağlı değil", ozet].join(ARA);
}

// The network switch's row label, or null when the group is not shown (no network).
export function agSatiriEtiketi(durum) {
  const ag = agEtiketi(durum.ag);
  return ag === null ? null : `Bu ağa özel ayarlar (${ag})`;
}

// The forget row's description.
export function unutAciklamasi(cihaz, onayliyor, canli) {
  if (!onayliyor) return `Yeniden bağlanması için ${sozcukBicimleri.te} Cihaz Ekle gerekir.`;
  return `${cihaz.ad} listeden silinir${canli ? " ve bağlantısı kesilir" : ""}. Yeniden bağlanması için Cihaz Ekle gerekir.`;
}
