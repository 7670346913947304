// The tray panel's compact Turkish texts: durations, the session clock, times relative to now,
// stream figures and the battery. Pure: numbers (and the local calendar) in, text out.
import { ARA, boyutYazisi, kaliteAdlari } from "./adlar.js";

const TIRE = "—"; // a figure not known yet
const GUN_MS = 86_400_000;
const AZ_ONCE_MS = 300_000;

const ikiHane = (n) => String(n).padStart(2, "0");

// Duration in seconds: "2 sa 05 dk", "12 dk", "1 dk altı" or "0 dk". Hours are not folded into days.
export function sureYaz(s) {
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (h > 0) return `${h} sa ${ikiHane(m)} dk`;
  if (m > 0) return `${m} dk`;
  if (s > 0) return "1 dk altı";
  return "0 dk";
}

// Session clock, seconds (whole, not negative): "1:02:03", or "12:34" under one hour.
export function saatYaz(s) {
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = s % 60;
  if (h > 0) return `${h}:${ikiHane(m)}:${ikiHane(r)}`;
  return `${m}:${ikiHane(r)}`;
}

function geceYarisi(ms) {
  const t = new Date(ms);
  return new Date(t.getFullYear(), t.getMonth(), t.getDate()).getTime();
}

// Formatters are made per call: they fix the time zone when they are made.
function saatDakika(ms) {
  return new Intl.DateTimeFormat("tr-TR", { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }).format(ms);
}

function gunAy(ms) {
  return new Intl.DateTimeFormat("tr-TR", { day: "numeric", month: "short" }).format(ms);
}

// A time `t` seen at `simdi` (both epoch ms), in local time.
export function zamanYaz(t, simdi) {
  if (simdi - t < AZ_ONCE_MS) return "Az önce";
  // Calendar days; rounding absorbs the 23- and 25-hour days of daylight-saving changes.
  const d = Math.round((geceYarisi(simdi) - geceYarisi(t)) / GUN_MS);
  if (d === 0) return `Bugün ${saatDakika(t)}`;
  if (d === 1) return `Dün ${saatDakika(t)}`;
  if (d <= 6) return `${d} gün önce`;
  return gunAy(t);
}

// Stream rate in kbit/s. toFixed rounds the double quotient to the nearest value and an exact
// half up, which is the rule: 1250 reads 1.3 but 1150 (1.149999… as a double) reads 1.1.
export function hizYaz(kbit) {
  if (!kbit) return TIRE;
  const mbit = kbit / 1000;
  return `${mbit.toFixed(kbit < 10_000 ? 1 : 0)} Mbit`;
}

// Digits from which a card figure's number is set smaller in its narrow cell, one entry per step
// (`uzun`, `cok-uzun`, `en-uzun`), as far as each fits at the panel's 380 px: the clock has no unit
// and narrow colons, the latency's " ms" takes less room than the rate's " Mbit".
const KUCULME = { Süre: [6, 8, 10], Gecikme: [5, 7, 9], Akış: [4, 6] };
const BOYLAR = ["uzun", "cok-uzun", "en-uzun"];

// A card figure (olcumYazilari's text under `etiket`) in the parts its cell sets apart: the number,
// the unit after the space (the part that gives way) and the number's length class by its digits.
// `sayi + birim` is always the text.
export function olcuParcalari(etiket, yazi) {
  const bosluk = yazi.indexOf(" ");
  const sayi = bosluk < 0 ? yazi : yazi.slice(0, bosluk);
  const hane = sayi.replace(/\D/g, "").length;
  const adim = (KUCULME[etiket] ?? []).filter((sinir) => hane >= sinir).length;
  return { sayi, birim: bosluk < 0 ? "" : yazi.slice(bosluk), boy: adim ? BOYLAR[adim - 1] : "" };
}

export function kipOneki(b) {
  switch (b.kip) {
    case "Ayna":
      return "Ayna · ";
    case "Dokunmatik":
      return "Dokunmatik yüzey · ";
    default:
      return "";
  }
}

// The four figures of a session card, in the card's order.
export function olcumYazilari(b, simdi) {
  return [
    ["Süre", saatYaz(Math.max(0, Math.floor((simdi - b.baslangic) / 1000)))],
    ["Gecikme", b.rtt_ms ? `${b.rtt_ms} ms` : TIRE],
    ["Kare", b.kare_sn ? `${b.kare_sn}/sn` : TIRE],
    ["Akış", hizYaz(b.kbit)],
  ];
}

// " · Dengeli" or " · Pil tasarrufu" for a live device whose known row asks for less than the best.
export function kaliteEki(durum, b) {
  const k = durum.cihazlar.find((c) => c.acik === b.acik);
  const kalite = k?.ayar?.kalite;
  if (!kalite || kalite === "EnIyi" || !(kalite in kaliteAdlari)) return "";
  return ARA + kaliteAdlari[kalite];
}

// The second line of a session card.
export function ikinciSatir(durum, b) {
  if (b.kip === "Dokunmatik") return kipOneki(b) + "fare ve klavye";
  return `${kipOneki(b)}${boyutYazisi(b.genislik, b.yukseklik)}${ARA}${b.hz} Hz${kaliteEki(durum, b)}`;
}

// The battery pill for `pil` = [percent, charging]: the low flag, the tooltip, the label and the
// fill bar's width in units of the 26 × 14 drawing.
export function pilKurali([yuzde, sarj]) {
  return {
    dusuk: yuzde <= 20 && !sarj,
    ipucu: `Tabletin pili %${yuzde}${sarj ? ", şarj oluyor" : ""}`,
    etiket: `%${yuzde}`,
    doluluk: Math.max(1.5, (18 * yuzde) / 100),
  };
}
