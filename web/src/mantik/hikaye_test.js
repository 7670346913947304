import { test } from "node:test";
import assert from "node:assert/strict";

import {
  ADIM_SURESI,
  bolutSiniflari,
  gorulduGerekir,
  hikayeBaslangici,
  hikayeBasligi,
  hikayeDugmeleri,
  hikayeOlayi,
  hikayeSaati,
  surumBul,
  surumNotlari,
} from "./hikaye.js";

// Runs a script of [time, event or null (the clock alone), expected {adim, bitis, ...}] rows.
function oynat(senaryo) {
  let h = hikayeBaslangici();
  for (const [t, olay, beklenen] of senaryo) {
    h = olay ? hikayeOlayi(h, olay, t) : hikayeSaati(h, t);
    const ad = `${t} ms ${olay ? olay.tur : "clock"}`;
    for (const [alan, deger] of Object.entries(beklenen)) assert.equal(h[alan], deger, `${ad}: ${alan}`);
  }
  return h;
}

const adet = { tur: "adet", n: 11 };

test("with no interaction the story moves on ten times and rests on the last item", () => {
  const h = oynat([
    [0, { tur: "ileri" }, { adim: 0, bitis: null }], // a key before the first snapshot
    [500, adet, { adim: 0, bitis: 6500 }],
    [6499, null, { adim: 0 }],
    [6500, null, { adim: 1, bitis: 12500 }],
    [500 + 9 * ADIM_SURESI, null, { adim: 9, bitis: 500 + 10 * ADIM_SURESI }],
    [500 + 10 * ADIM_SURESI, null, { adim: 10, bitis: null }],
    [10_000_000, null, { adim: 10, bitis: null }],
  ]);
  assert.deepEqual(hikayeDugmeleri(h), { geriKapali: false, birincil: "Son" });
  // Every step fires at its own time even when the clock is read late.
  assert.equal(hikayeSaati(hikayeOlayi(hikayeBaslangici(), adet, 0), 3 * ADIM_SURESI + 1).bitis, 4 * ADIM_SURESI);
});

test("the pointer over the scene stops the story; leaving gives a full step again", () => {
  oynat([
    [0, adet, { adim: 0, bitis: 6000 }],
    [5000, { tur: "ustunde" }, { adim: 0, duraklatildi: true, bitis: null }],
    [60_000, null, { adim: 0 }],
    [60_000, { tur: "disinda" }, { adim: 0, duraklatildi: false, bitis: 66_000 }],
    [66_000, null, { adim: 1, bitis: 72_000 }],
  ]);
});

test("a step by hand restarts the timer; a key that changes nothing leaves it running", () => {
  oynat([
    [0, adet, { adim: 0, bitis: 6000 }],
    [2000, { tur: "geri" }, { adim: 0, bitis: 6000 }], // ArrowLeft on the first item
    [3000, { tur: "ileri" }, { adim: 1, bitis: 9000 }],
    [4000, { tur: "geri" }, { adim: 0, bitis: 10_000 }],
    [5000, { tur: "ileri" }, { adim: 1 }],
    ...Array.from({ length: 9 }, (_, i) => [5000 + i, { tur: "ileri" }, { adim: i + 2 }]),
    [5008, null, { adim: 10, bitis: null }],
    [5100, { tur: "ileri" }, { adim: 10, bitis: null }], // ArrowRight or "Sonraki yenilik" on the last item
    [5200, { tur: "geri" }, { adim: 9, bitis: 11_200 }],
  ]);
});

test("the list view stops the story; arrows move the hidden item; back to the story times it afresh", () => {
  oynat([
    [0, adet, { adim: 0, bitis: 6000 }],
    [1000, { tur: "liste" }, { listede: true, bitis: null }],
    [50_000, null, { adim: 0 }],
    [50_000, { tur: "ileri" }, { adim: 1, bitis: null }],
    [50_001, { tur: "ileri" }, { adim: 2, bitis: null }],
    [70_000, { tur: "hikaye" }, { adim: 2, listede: false, bitis: 76_000 }],
    [76_000, null, { adim: 3 }],
  ]);
});

test("a pause in the list view and a pointer that leaves while the list shows", () => {
  oynat([
    [0, adet, { bitis: 6000 }],
    [1000, { tur: "ustunde" }, { bitis: null }],
    [2000, { tur: "liste" }, { bitis: null }],
    [3000, { tur: "disinda" }, { duraklatildi: false, bitis: null }],
    [4000, { tur: "hikaye" }, { bitis: 10_000 }],
  ]);
});

test("header, segments and buttons", () => {
  let h = hikayeOlayi(hikayeBaslangici(), adet, 0);
  assert.deepEqual(hikayeDugmeleri(h), { geriKapali: true, birincil: "Sonraki" });
  for (let i = 0; i < 3; i++) h = hikayeOlayi(h, { tur: "ileri" }, 0);
  assert.equal(hikayeBasligi("0.1.0", h), "Sürüm 0.1.0 · 4/11");
  assert.deepEqual(bolutSiniflari(h), ["gecti", "gecti", "gecti", "simdi", "", "", "", "", "", "", ""]);
  assert.deepEqual(hikayeDugmeleri(h), { geriKapali: false, birincil: "Sonraki" });
});

test("release notes", () => {
  const kayit = surumBul("0.1.0");
  assert.equal(kayit.tarih, "Kasım 2026");
  assert.deepEqual(
    kayit.yenilikler.map((y) => y.simge),
    ["pano", "dosya", "pil", "ayna", "tablet", "yer", "dokunmatik", "kalem", "dizilis", "guncelleme", "duzeltme"],
  );
  assert.equal(kayit.yenilikler[10].baslik, "Düzeltmeler");
  assert.equal(
    kayit.yenilikler[10].aciklama,
    "Windows’ta tablette fare imleci görünür; ayarlar penceresi donmaz ve beyaz açılmaz.",
  );
  // A version without a record shows the first record.
  assert.equal(surumBul("0.2.0"), surumNotlari[0]);
  assert.equal(surumBul(undefined), surumNotlari[0]);
});

test("marking the version as seen", () => {
  const durum = (surum, son_surum) => ({ surum, uygulama: { son_surum } });
  const tablo = [
    ["first snapshot, stored version differs", undefined, durum("0.1.0", "0.0.9"), true],
    ["first snapshot, stored version empty", undefined, durum("0.1.0", ""), true],
    ["first snapshot, already seen", undefined, durum("0.1.0", "0.1.0"), false],
    ["a later snapshot with the same version", "0.1.0", durum("0.1.0", "0.0.9"), false],
  ];
  for (const [ad, onceki, d, beklenen] of tablo) assert.equal(gorulduGerekir(onceki, d), beklenen, ad);
});
