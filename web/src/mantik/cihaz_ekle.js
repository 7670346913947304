// The add-device window's choices from the status snapshot: which of its three views shows, the
// boxes of the pairing code, the request's and the added device's lines, and the name editor's
// clean-up.
import { ARA, boyutYazisi, turAdlari } from "./adlar.js";

// The kind as used inside a sentence.
export const turIfadeleri = Object.freeze({
  Android: "Android tablet",
  Harmony: "HarmonyOS tablet",
  Ios: "iPad",
  Windows: "Windows bilgisayar",
  Mac: "Mac",
  Diger: "cihaz",
});

// The side of the computer's screen where the new display sits.
export const yanIfadeleri = Object.freeze({ Sol: "solunda", Sag: "sağında", Ust: "üstünde", Alt: "altında" });

// The device keys of a snapshot: the first snapshot fixes what was known when the window opened.
export function bilinenAnahtarlar(durum) {
  return new Set(durum.cihazlar.map((c) => c.acik));
}

// {gorunum: null} before the first snapshot; "onay" while a request is pending, whatever else the
// snapshot holds; "eklendi" with the first device (in `cihazlar` order) that was not known; else
// "bekleme". `bilinen` is the known key set, or null while the window has not fixed it yet.
export function gorunumSec(durum, bilinen) {
  if (!durum) return { gorunum: null };
  if (durum.onay) return { gorunum: "onay" };
  const yeni = bilinen ? durum.cihazlar.find((c) => !bilinen.has(c.acik)) : undefined;
  if (yeni) return { gorunum: "eklendi", cihaz: yeni };
  return { gorunum: "bekleme" };
}

// One box per character of the code with its entry delay (100 + 60·i ms, the space counted);
// a space becomes a separator.
export function kodKutulari(kod) {
  return Array.from(kod, (karakter, i) =>
    karakter === " " ? { tur: "ayrac" } : { tur: "hane", karakter, gecikme: 100 + 60 * i },
  );
}

// The kind phrase at the start of a line. A brand written with a small first letter (iPad) stays
// as it is; any other phrase gets a capital first letter.
export function cumleBasi(ifade) {
  if (/^\p{Ll}\p{Lu}/u.test(ifade)) return ifade;
  return ifade.charAt(0).toLocaleUpperCase("tr-TR") + ifade.slice(1);
}

// The request's line: its kind and where it comes from; an empty address is the USB cable.
export function istekSatiri(onay) {
  return `${cumleBasi(turIfadeleri[onay.tur])}${ARA}${onay.adres || "USB kablosu"}`;
}

// How long the countdown bar runs when a code is first shown.
export function geriSayimSuresi(bitis, simdi) {
  return Math.max(0, bitis - simdi);
}

// The added device card's sub-line: kind, panel size (and rate), and the side.
export function eklendiAltSatiri(cihaz) {
  const parcalar = [turAdlari[cihaz.tur]];
  const p = cihaz.panel;
  if (p) parcalar.push(boyutYazisi(p[0], p[1]) + (p[2] ? `, ${p[2]} Hz` : ""));
  parcalar.push(`bilgisayarın ${yanIfadeleri[cihaz.ayar.yerlesim]}`);
  return parcalar.join(ARA);
}

// Whether the snapshot's first live session is this device (the card's "Bağlı" badge).
export function bagliMi(durum, acik) {
  return durum.bagli?.acik === acik;
}

// The name editor: every change drops the semicolons.
export function adDuzelt(deger) {
  return deger.replaceAll(";", "");
}

// The name a commit sends: the trimmed text when it differs from the stored name (empty too),
// else null (nothing is sent).
export function gonderilecekAd(metin, kayitli) {
  const ad = metin.trim();
  return ad === kayitli ? null : ad;
}
