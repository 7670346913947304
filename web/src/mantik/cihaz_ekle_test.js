import { test } from "node:test";
import assert from "node:assert/strict";

import {
  adDuzelt,
  bagliMi,
  bilinenAnahtarlar,
  eklendiAltSatiri,
  geriSayimSuresi,
  gonderilecekAd,
  gorunumSec,
  istekSatiri,
  kodKutulari,
} from "./cihaz_ekle.js";

const A = "a".repeat(64);
const B = "b".repeat(64);
const C = "c".repeat(64);
const cihaz = (acik, ad = acik.slice(0, 1)) => ({ acik, ad, tur: "Ios", panel: null, ayar: { yerlesim: "Sag" } });
const onay = { ad: "Ayşe’nin iPad’i", tur: "Ios", adres: "192.168.1.20", kod: "123 456", bitis: 0 };
const durum = (cihazlar, alanlar = {}) => ({ cihazlar, onay: null, bagli: null, ...alanlar });

test("view choice", () => {
  const tablo = [
    ["no snapshot yet", null, null, null, undefined],
    ["first snapshot: known keys not fixed yet", durum([cihaz(A)]), null, "bekleme", undefined],
    ["nothing new", durum([cihaz(A)]), [A], "bekleme", undefined],
    ["a request", durum([cihaz(A)], { onay }), [A], "onay", undefined],
    ["a request beside a new device", durum([cihaz(A), cihaz(B)], { onay }), [A], "onay", undefined],
    ["one new device", durum([cihaz(A), cihaz(B)]), [A], "eklendi", B],
    ["of several new devices the first in list order", durum([cihaz(C), cihaz(A), cihaz(B)]), [A], "eklendi", C],
    ["a known device forgotten and paired again", durum([cihaz(B), cihaz(A)]), [A, B], "bekleme", undefined],
    ["the known device was forgotten", durum([]), [A], "bekleme", undefined],
  ];
  for (const [ad, d, bilinen, gorunum, yeniAnahtar] of tablo) {
    const secim = gorunumSec(d, bilinen ? new Set(bilinen) : null);
    assert.equal(secim.gorunum, gorunum, ad);
    assert.equal(secim.cihaz?.acik, yeniAnahtar, ad);
  }
});

test("known keys come from one snapshot", () => {
  assert.deepEqual([...bilinenAnahtarlar(durum([cihaz(A), cihaz(B)]))], [A, B]);
  assert.deepEqual([...bilinenAnahtarlar(durum([]))], []);
});

test("code boxes", () => {
  assert.deepEqual(kodKutulari("123 456"), [
    { tur: "hane", karakter: "1", gecikme: 100 },
    { tur: "hane", karakter: "2", gecikme: 160 },
    { tur: "hane", karakter: "3", gecikme: 220 },
    { tur: "ayrac" },
    { tur: "hane", karakter: "4", gecikme: 340 },
    { tur: "hane", karakter: "5", gecikme: 400 },
    { tur: "hane", karakter: "6", gecikme: 460 },
  ]);
});

test("request line", () => {
  const tablo = [
    ["Android", "10.0.0.7", "Android tablet · 10.0.0.7"],
    ["Harmony", "10.0.0.7", "HarmonyOS tablet · 10.0.0.7"],
    ["Ios", "", "iPad · USB kablosu"],
    ["Windows", "192.168.1.5", "Windows bilgisayar · 192.168.1.5"],
    ["Mac", "192.168.1.5", "Mac · 192.168.1.5"],
    ["Diger", "", "Cihaz · USB kablosu"],
  ];
  for (const [tur, adres, satir] of tablo) assert.equal(istekSatiri({ ...onay, tur, adres }), satir, tur);
});

test("countdown", () => {
  assert.equal(geriSayimSuresi(61_000, 1_000), 60_000);
  assert.equal(geriSayimSuresi(1_000, 1_000), 0);
  assert.equal(geriSayimSuresi(1_000, 5_000), 0);
});

test("added device card", () => {
  const ipad = (panel, yerlesim = "Sag") => ({ ...cihaz(A), panel, ayar: { yerlesim } });
  const tablo = [
    [ipad(null), "iPad · bilgisayarın sağında"],
    [ipad([2732, 2048, 0, 264]), "iPad · 2732 × 2048 · bilgisayarın sağında"],
    [ipad([2732, 2048, 120, 264]), "iPad · 2732 × 2048, 120 Hz · bilgisayarın sağında"],
    [{ ...ipad(null, "Ust"), tur: "Diger" }, "Cihaz · bilgisayarın üstünde"],
    [{ ...ipad([1920, 1200, 60, 160], "Alt"), tur: "Android" }, "Android · 1920 × 1200, 60 Hz · bilgisayarın altında"],
    [{ ...ipad(null, "Sol"), tur: "Mac" }, "Mac · bilgisayarın solunda"],
  ];
  for (const [c, satir] of tablo) assert.equal(eklendiAltSatiri(c), satir);
  assert.equal(bagliMi(durum([], { bagli: { acik: A } }), A), true);
  assert.equal(bagliMi(durum([], { bagli: { acik: B } }), A), false);
  assert.equal(bagliMi(durum([], { bagli: null }), A), false);
});

test("name editor", () => {
  assert.equal(adDuzelt("Ofis;PC;;"), "OfisPC");
  const tablo = [
    // edited text, stored name, sent
    ["  Ofis  ", "Ev", "Ofis"],
    ["Ev", "Ev", null],
    [" Ev ", "Ev", null],
    ["", "Ev", ""],
    ["   ", "Ev", ""],
    ["", "", null],
  ];
  for (const [metin, kayitli, gonderilen] of tablo) assert.equal(gonderilecekAd(metin, kayitli), gonderilen, `"${metin}"`);
});
