import { test } from "node:test";
import assert from "node:assert/strict";

import { denetimYazisi, guncelleDugmesi, kisaZaman, surumSatiri } from "./genel.js";

process.env.TZ = "Europe/Istanbul";

const durum = (g = {}) => ({
  surum: "0.1.0",
  guncelleme: { surum: null, notlar: null, iniyor: null, hata: null, denetlendi: null, ...g },
});
const AN = Date.UTC(2025, 11, 12, 20, 46); // 12 December 2025, 23:46 in Istanbul

test("the outcome of a check made from the page", () => {
  assert.equal(denetimYazisi({ surum: "0.2.0" }), "Yeni sürüm: 0.2.0");
  assert.equal(denetimYazisi({ surum: null }), "Ravez Oduvavi güncel.");
  assert.equal(denetimYazisi({ hata: "sunucuya ulaşılamadı" }), "Denetlenemedi: sunucuya ulaşılamadı");
});

test("the version row: the first rule that applies", () => {
  const tablo = [
    ["a found update with notes", durum({ surum: "0.2.0", notlar: "Hızlı pano." }), "Ravez Oduvavi güncel.", "Yeni sürüm", "Sürüm 0.2.0 hazır. Hızlı pano."],
    ["a found update without notes", durum({ surum: "0.2.0", notlar: "" }), null, "Yeni sürüm", "Sürüm 0.2.0 hazır."],
    ["null notes", durum({ surum: "0.2.0", denetlendi: AN }), null, "Yeni sürüm", "Sürüm 0.2.0 hazır."],
    ["the page's own check beats the time", durum({ denetlendi: AN }), "Ravez Oduvavi güncel.", "Sürüm", "Ravez Oduvavi güncel."],
    ["the last check's time", durum({ denetlendi: AN }), null, "Sürüm", "Son denetim: 12.12.2025 23:46"],
    ["a check at the epoch still counts", durum({ denetlendi: 0 }), null, "Sürüm", "Son denetim: 1.01.1970 02:00"],
    ["nothing known", durum(), null, "Sürüm", "Şu anki sürüm 0.1.0."],
  ];
  for (const [ad, d, sonuc, etiket, aciklama] of tablo) assert.deepEqual(surumSatiri(d, sonuc), { etiket, aciklama }, ad);
});

test("short local time", () => {
  assert.equal(kisaZaman(AN), "12.12.2025 23:46");
  assert.equal(kisaZaman(Date.UTC(2026, 0, 5, 6, 7)), "5.01.2026 09:07");
});

test("the update button follows the download", () => {
  const tablo = [
    [null, "Güncelle", false],
    [0, "İndiriliyor %0", true],
    [250, "İndiriliyor %25", true],
    [994, "İndiriliyor %99", true],
    [995, "İndiriliyor %100", true],
    [1000, "İndiriliyor %100", true],
  ];
  for (const [iniyor, yazi, kapali] of tablo) assert.deepEqual(guncelleDugmesi(iniyor), { yazi, kapali }, String(iniyor));
});
