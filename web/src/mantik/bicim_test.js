import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { hizYaz, ikinciSatir, kaliteEki, kipOneki, olcuParcalari, olcumYazilari, pilKurali, saatYaz, sureYaz, zamanYaz } from "./bicim.js";

// zamanYaz reads the local calendar. Each group below runs in its own zone, set through
// process.env.TZ (Node applies it to Date and Intl at once), so no TZ is needed on the command line.
function saatDilimi(ad) {
  const onceki = process.env.TZ;
  before(() => {
    process.env.TZ = ad;
  });
  after(() => {
    if (onceki === undefined) delete process.env.TZ;
    else process.env.TZ = onceki;
  });
}

const dk = 60_000;
// Local time in the zone of the running group.
const yerel = (y, ay, g, sa = 0, d = 0, sn = 0, ms = 0) => new Date(y, ay - 1, g, sa, d, sn, ms).getTime();

test("sureYaz", () => {
  const tablo = [
    [0, "0 dk"],
    [-5, "0 dk"],
    [1, "1 dk altı"],
    [59, "1 dk altı"],
    [60, "1 dk"],
    [3599, "59 dk"],
    [3600, "1 sa 00 dk"],
    [7500, "2 sa 05 dk"],
    [90061, "25 sa 01 dk"],
  ];
  for (const [s, beklenen] of tablo) assert.equal(sureYaz(s), beklenen, `${s} s`);
});

test("saatYaz", () => {
  const tablo = [
    [0, "0:00"],
    [7, "0:07"],
    [59, "0:59"],
    [754, "12:34"],
    [3599, "59:59"],
    [3600, "1:00:00"],
    [3723, "1:02:03"],
    [45296, "12:34:56"],
    [360000, "100:00:00"],
  ];
  for (const [s, beklenen] of tablo) assert.equal(saatYaz(s), beklenen, `${s} s`);
});

describe("zamanYaz in Europe/Istanbul", () => {
  saatDilimi("Europe/Istanbul");
  test("minutes, days and the date", () => {
    const simdi = () => yerel(2025, 3, 12, 14, 30);
    const tablo = [
      ["299,999 ms ago", () => simdi() - 299_999, "Az önce"],
      ["300,000 ms ago", () => simdi() - 300_000, "Bugün 14:25"],
      ["ten minutes ahead", () => simdi() + 10 * dk, "Az önce"],
      ["this morning", () => yerel(2025, 3, 12, 9, 5), "Bugün 09:05"],
      ["just after midnight", () => yerel(2025, 3, 12, 0, 0), "Bugün 00:00"],
      ["yesterday's last minute", () => yerel(2025, 3, 11, 23, 59), "Dün 23:59"],
      ["yesterday at midnight", () => yerel(2025, 3, 11, 0, 0), "Dün 00:00"],
      ["two days back", () => yerel(2025, 3, 10, 23, 59), "2 gün önce"],
      ["six days back", () => yerel(2025, 3, 6, 0, 0), "6 gün önce"],
      ["seven days back", () => yerel(2025, 3, 5, 23, 59), "5 Mar"],
      ["last year", () => yerel(2024, 1, 1, 12), "1 Oca"],
      ["August", () => yerel(2024, 8, 30, 12), "30 Ağu"],
    ];
    for (const [ad, t, beklenen] of tablo) assert.equal(zamanYaz(t(), simdi()), beklenen, ad);
  });
  test("00:06 sees 23:59 of the day before as yesterday", () => {
    assert.equal(zamanYaz(yerel(2025, 3, 11, 23, 59), yerel(2025, 3, 12, 0, 6)), "Dün 23:59");
  });
});

describe("zamanYaz across daylight-saving changes in America/New_York", () => {
  saatDilimi("America/New_York");
  // 2024-03-10 has 23 hours, 2024-11-03 has 25.
  test("short and long days count as one calendar day", () => {
    const tablo = [
      ["after the short day", yerel(2024, 3, 10, 9, 0), yerel(2024, 3, 11, 0, 30), "Dün 09:00"],
      ["on the short day, before the change", yerel(2024, 3, 10, 1, 30), yerel(2024, 3, 10, 12), "Bugün 01:30"],
      ["on the short day, after the change", yerel(2024, 3, 10, 3, 30), yerel(2024, 3, 10, 12), "Bugün 03:30"],
      ["after the long day", yerel(2024, 11, 3, 23, 0), yerel(2024, 11, 4, 0, 30), "Dün 23:00"],
      ["the long day's first hour", yerel(2024, 11, 3, 0, 30), yerel(2024, 11, 4, 23, 30), "Dün 00:30"],
      ["seven days over the short day", yerel(2024, 3, 4, 23, 59), yerel(2024, 3, 11, 0, 1), "4 Mar"],
      ["six days over the short day", yerel(2024, 3, 5, 0, 0), yerel(2024, 3, 11, 23, 59), "6 gün önce"],
      ["seven days over the long day", yerel(2024, 10, 28, 0, 0), yerel(2024, 11, 4, 0, 0), "28 Eki"],
      ["six days over the long day", yerel(2024, 10, 29, 23, 0), yerel(2024, 11, 4, 23, 59), "6 gün önce"],
    ];
    for (const [ad, t, simdi, beklenen] of tablo) assert.equal(zamanYaz(t, simdi), beklenen, ad);
  });
  test("the repeated hour of the long day is still today", () => {
    const ilk = Date.parse("2024-11-03T01:30:00-04:00");
    const ikinci = Date.parse("2024-11-03T01:30:00-05:00");
    assert.equal(zamanYaz(ilk, ikinci), "Bugün 01:30");
  });
});

test("hizYaz", () => {
  const tablo = [
    [0, "—"],
    [undefined, "—"],
    [1, "0.0 Mbit"],
    [49, "0.0 Mbit"],
    [50, "0.1 Mbit"],
    [1150, "1.1 Mbit"], // the double 1.15 lies below the half
    [1250, "1.3 Mbit"],
    [8500, "8.5 Mbit"],
    [9949, "9.9 Mbit"],
    [9960, "10.0 Mbit"],
    [9999, "10.0 Mbit"],
    [10000, "10 Mbit"],
    [10499, "10 Mbit"],
    [10500, "11 Mbit"],
    [25400, "25 Mbit"],
    [60000, "60 Mbit"],
  ];
  for (const [kbit, beklenen] of tablo) assert.equal(hizYaz(kbit), beklenen, `${kbit} kbit`);
});

test("olcuParcalari", () => {
  const tablo = [
    ["Akış", hizYaz(0), "—", "", ""],
    ["Akış", hizYaz(9100), "9.1", " Mbit", ""],
    ["Akış", hizYaz(9960), "10.0", " Mbit", ""],
    ["Akış", hizYaz(999_499), "999", " Mbit", ""],
    ["Akış", hizYaz(999_500), "1000", " Mbit", "uzun"],
    ["Akış", hizYaz(99_999_499), "99999", " Mbit", "uzun"],
    ["Akış", hizYaz(999_999_499), "999999", " Mbit", "cok-uzun"],
    ["Akış", hizYaz(4_294_967_295), "4294967", " Mbit", "cok-uzun"],
    ["Süre", saatYaz(35_999), "9:59:59", "", ""],
    ["Süre", saatYaz(36_000), "10:00:00", "", "uzun"],
    ["Süre", saatYaz(3_599_999), "999:59:59", "", "uzun"],
    ["Süre", saatYaz(3_600_000), "1000:00:00", "", "cok-uzun"],
    ["Süre", saatYaz(359_999_999), "99999:59:59", "", "cok-uzun"],
    ["Süre", saatYaz(360_000_000), "100000:00:00", "", "en-uzun"],
    ["Gecikme", "—", "—", "", ""],
    ["Gecikme", "9999 ms", "9999", " ms", ""],
    ["Gecikme", "10000 ms", "10000", " ms", "uzun"],
    ["Gecikme", "1000000 ms", "1000000", " ms", "cok-uzun"],
    ["Gecikme", "100000000 ms", "100000000", " ms", "en-uzun"],
    ["Gecikme", "4294967295 ms", "4294967295", " ms", "en-uzun"],
  ];
  for (const [etiket, yazi, sayi, birim, boy] of tablo) {
    assert.deepEqual(olcuParcalari(etiket, yazi), { sayi, birim, boy }, `${etiket} ${yazi}`);
    assert.equal(sayi + birim, yazi);
  }
});

const oturum = (alanlar = {}) => ({
  acik: "a".repeat(64),
  ad: "Tablet",
  genislik: 2732,
  yukseklik: 2048,
  hz: 120,
  baslangic: 1_000_000,
  rtt_ms: 0,
  kare_sn: 0,
  kbit: 0,
  pil: null,
  tasarruf: false,
  kip: "Genislet",
  tur: "Ios",
  ...alanlar,
});
const bilinen = (kalite) => ({ acik: "a".repeat(64), ad: "iPad", ayar: { kalite } });

test("kipOneki", () => {
  assert.equal(kipOneki(oturum({ kip: "Genislet" })), "");
  assert.equal(kipOneki(oturum({ kip: "Ayna" })), "Ayna · ");
  assert.equal(kipOneki(oturum({ kip: "Dokunmatik" })), "Dokunmatik yüzey · ");
});

test("the session card's figures", () => {
  const tablo = [
    ["nothing measured, start in the future", oturum(), 999_000, ["0:00", "—", "—", "—"]],
    ["start 1.999 s ago", oturum(), 1_001_999, ["0:01", "—", "—", "—"]],
    [
      "measured",
      oturum({ rtt_ms: 12, kare_sn: 60, kbit: 8500 }),
      1_000_000 + 3_723_000,
      ["1:02:03", "12 ms", "60/sn", "8.5 Mbit"],
    ],
  ];
  for (const [ad, b, simdi, degerler] of tablo) {
    assert.deepEqual(
      olcumYazilari(b, simdi),
      [
        ["Süre", degerler[0]],
        ["Gecikme", degerler[1]],
        ["Kare", degerler[2]],
        ["Akış", degerler[3]],
      ],
      ad,
    );
  }
});

test("the session card's second line and quality suffix", () => {
  const tablo = [
    ["best quality", [bilinen("EnIyi")], oturum({ hz: 60 }), "", "2732 × 2048 · 60 Hz"],
    ["balanced", [bilinen("Dengeli")], oturum(), " · Dengeli", "2732 × 2048 · 120 Hz · Dengeli"],
    ["battery saving", [bilinen("PilTasarrufu")], oturum({ hz: 30 }), " · Pil tasarrufu", "2732 × 2048 · 30 Hz · Pil tasarrufu"],
    ["mirror", [bilinen("Dengeli")], oturum({ kip: "Ayna" }), " · Dengeli", "Ayna · 2732 × 2048 · 120 Hz · Dengeli"],
    ["touch pad", [bilinen("Dengeli")], oturum({ kip: "Dokunmatik" }), " · Dengeli", "Dokunmatik yüzey · fare ve klavye"],
    ["device not known", [], oturum(), "", "2732 × 2048 · 120 Hz"],
  ];
  for (const [ad, cihazlar, b, ek, satir] of tablo) {
    const durum = { cihazlar };
    assert.equal(kaliteEki(durum, b), ek, ad);
    assert.equal(ikinciSatir(durum, b), satir, ad);
  }
});

test("the battery rule", () => {
  const tablo = [
    [[20, false], true, "Tabletin pili %20", 3.6],
    [[21, false], false, "Tabletin pili %21", 3.78],
    [[5, true], false, "Tabletin pili %5, şarj oluyor", 1.5],
    [[0, false], true, "Tabletin pili %0", 1.5],
    [[100, true], false, "Tabletin pili %100, şarj oluyor", 18],
  ];
  for (const [pil, dusuk, ipucu, doluluk] of tablo) {
    const p = pilKurali(pil);
    assert.equal(p.dusuk, dusuk, `${pil}`);
    assert.equal(p.ipucu, ipucu);
    assert.equal(p.etiket, `%${pil[0]}`);
    assert.ok(Math.abs(p.doluluk - doluluk) < 1e-9, `${pil}: ${p.doluluk}`);
  }
});
