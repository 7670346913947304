import { test } from "node:test";
import assert from "node:assert/strict";

import { agEtiketi, kaliteAdlari, sonKipYazisi, sozcukBicimleri, turAdlari } from "./adlar.js";
import { ekranSec, kendiniGosterir } from "./kabuk.js";

test("label tables and word forms", () => {
  assert.deepEqual(Object.entries(kaliteAdlari), [
    ["EnIyi", "En iyi"],
    ["Dengeli", "Dengeli"],
    ["PilTasarrufu", "Pil tasarrufu"],
  ]);
  assert.deepEqual(turAdlari, {
    Windows: "Windows",
    Android: "Android",
    Mac: "Mac",
    Ios: "iPad",
    Harmony: "HarmonyOS",
    Diger: "Cihaz",
  });
  assert.deepEqual(sozcukBicimleri, {
    yalin: "bilgisayar",
    in: "bilgisayarın",
    i: "bilgisayarı",
    e: "bilgisayara",
    te: "bilgisayarda",
  });
});

test("last-mode text", () => {
  assert.equal(sonKipYazisi({ son: null }), "Henüz bağlanmadı");
  assert.equal(sonKipYazisi({}), "Henüz bağlanmadı");
  assert.equal(sonKipYazisi({ son: [2732, 2048, 120] }), "2732 × 2048, 120 Hz");
});

test("network label", () => {
  assert.equal(agEtiketi(null), null);
  assert.equal(agEtiketi({ anahtar: "10.0.0", ad: "" }), "10.0.0.x");
  assert.equal(agEtiketi({ anahtar: "10.0.0", ad: "Ofis" }), "Ofis");
});

test("label routing", () => {
  const tablo = [
    ["cihaz-ekle", "CihazEklePenceresi", true],
    ["menu", "MenuPaneli", false],
    ["yenilikler", "YeniliklerPenceresi", true],
    ["ayarlar", "AyarlarPenceresi", true],
    ["baska-bir-pencere", "AyarlarPenceresi", true],
    ["", "AyarlarPenceresi", true],
  ];
  for (const [etiket, ekran, gosterir] of tablo) {
    assert.equal(ekranSec(etiket), ekran, etiket);
    assert.equal(kendiniGosterir(etiket), gosterir, etiket);
  }
});
