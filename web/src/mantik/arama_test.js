import { test } from "node:test";
import assert from "node:assert/strict";

import { adEslesir, aramaMetni, cihazlariSuz, kucukHarf } from "./arama.js";

test("Turkish lower case", () => {
  const tablo = [
    ["I", "ı"],
    ["İ", "i"],
    ["IŞIK", "ışık"],
    ["İSTANBUL", "istanbul"],
    ["ÇĞÖŞÜ", "çğöşü"],
    ["iPad", "ipad"],
  ];
  for (const [metin, beklenen] of tablo) assert.equal(kucukHarf(metin), beklenen, metin);
});

test("matching a device name", () => {
  const tablo = [
    // name, search, listed
    ["IŞIK Tablet", "ı", true],
    ["IŞIK Tablet", "ışık", true],
    ["IŞIK Tablet", "i", false],
    ["IŞIK Tablet", "ISIK", false],
    ["iPad", "I", false],
    ["iPad", "IPAD", false],
    ["iPad", "İPAD", true],
    ["iPad", "ipad", true],
    ["iPad", "pa", true],
    ["İstanbul Tableti", "ist", true],
    ["İstanbul Tableti", "ıst", false],
    ["Çalışma Odası", "ÇALIŞMA", true],
    ["Çalışma Odası", "oda", true],
    ["Mutfak", "   ", true],
    ["Mutfak", "", true],
    ["Mutfak", "  mut  ", true],
    ["Mutfak", "mut fak", false],
  ];
  for (const [ad, arama, listelenir] of tablo) assert.equal(adEslesir(ad, arama), listelenir, `"${arama}" in "${ad}"`);
});

test("aramaMetni trims and folds", () => {
  assert.equal(aramaMetni("  Iİ \t"), "ıi");
});

test("the filtered list keeps the order", () => {
  const cihazlar = [{ ad: "iPad" }, { ad: "IŞIK" }, { ad: "Pixel" }, { ad: "İpek" }];
  assert.deepEqual(
    cihazlariSuz(cihazlar, "i").map((c) => c.ad),
    ["iPad", "Pixel", "İpek"],
  );
  assert.deepEqual(
    cihazlariSuz(cihazlar, "I").map((c) => c.ad),
    ["IŞIK"],
  );
  assert.deepEqual(cihazlariSuz(cihazlar, "zzz"), []);
});
