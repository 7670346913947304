import { test } from "node:test";
import assert from "node:assert/strict";

import { isaretGenisligi, isaretKutusu, isaretYuksekligi, karoCizimi, karoOlculeri, karoRengi } from "./kontroller.js";

test("tile geometry by size band", () => {
  const tablo = [
    // boy, glyph, stroke, radius
    [20, 13, 2.4, 5],
    [30, 13, 2.4, 5],
    [31, 24, 1.9, 10],
    [42, 24, 1.9, 10],
    [60, 24, 1.9, 10],
    [61, 32, 1.7, 18],
    [80, 42, 1.7, 24],
  ];
  for (const [boy, glif, cizgi, yaricap] of tablo) assert.deepEqual(karoOlculeri(boy), { glif, cizgi, yaricap }, `boy ${boy}`);
});

test("tile colour and drawing by kind", () => {
  const tablo = [
    ["Windows", "#2F6FE4", "monitor"],
    ["Android", "#1F9D55", "tablet"],
    ["Mac", "#6B7393", "monitor"],
    ["Ios", "#5E5CE6", "tablet"],
    ["Harmony", "#D7263D", "tablet"],
    ["Diger", "#6B7393", "monitor"],
    ["Bilinmeyen", "#6B7393", "monitor"],
  ];
  for (const [tur, renk, cizim] of tablo) {
    assert.equal(karoRengi(tur), renk, tur);
    assert.equal(karoCizimi(tur), cizim, tur);
  }
});

test("the mark is 68 units wide without waves and 92 with them, at the same height", () => {
  assert.deepEqual(isaretKutusu(false), { x: 1, y: 11, genislik: 68, yukseklik: 36 });
  assert.deepEqual(isaretKutusu(true), { x: 1, y: 11, genislik: 92, yukseklik: 36 });
  assert.equal(isaretGenisligi(36, false), 68);
  assert.equal(isaretGenisligi(18, true), 46);
  assert.equal(isaretGenisligi(13, false), (13 * 68) / 36);
  assert.equal(isaretYuksekligi(46, true), 18);
  assert.equal(isaretYuksekligi(68, false), 36);
  assert.equal(isaretGenisligi(isaretYuksekligi(30, true), true), 30);
});
