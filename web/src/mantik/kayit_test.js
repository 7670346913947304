import { test } from "node:test";
import assert from "node:assert/strict";

import { kayitDegisikligi } from "./kayit.js";

test("a write carries the whole record with only the changed fields replaced", () => {
  const ayar = { yerlesim: "Sol", cozunurluk: [1600, 1200], kayma: null, pano: true };
  const tablo = [
    [{ pano: false }, { yerlesim: "Sol", cozunurluk: [1600, 1200], kayma: null, pano: false }],
    [{ yerlesim: "Alt", kayma: 250 }, { yerlesim: "Alt", cozunurluk: [1600, 1200], kayma: 250, pano: true }],
    [{ cozunurluk: null }, { yerlesim: "Sol", cozunurluk: null, kayma: null, pano: true }],
    [{}, ayar],
  ];
  for (const [alanlar, beklenen] of tablo) {
    const yeni = kayitDegisikligi(ayar, alanlar);
    assert.deepEqual(yeni, beklenen);
    // The field order is the record's, so the host reads the same shape back.
    assert.deepEqual(Object.keys(yeni), Object.keys(ayar));
  }
});

test("the snapshot's record is never changed, and nested values are copies", () => {
  const uygulama = { vurgu: "#FF8A3D", ag_adlari: { "192.168.1": "Ev" }, ad: "" };
  const yeni = kayitDegisikligi(uygulama, { ad: "Ofis" });
  yeni.ag_adlari["10.0.0"] = "İş";
  assert.deepEqual(uygulama, { vurgu: "#FF8A3D", ag_adlari: { "192.168.1": "Ev" }, ad: "" });
  const boyut = [1366, 1024];
  const ayar = kayitDegisikligi({ cozunurluk: null }, { cozunurluk: boyut });
  boyut[0] = 1;
  assert.deepEqual(ayar.cozunurluk, [1366, 1024]);
});
