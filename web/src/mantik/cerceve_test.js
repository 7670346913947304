import { test } from "node:test";
import assert from "node:assert/strict";

import { kenarBosYazisi, secimBasligi, secimKurali, uyarilar } from "./cerceve.js";

const A = "a".repeat(64);
const B = "b".repeat(64);
const durum = (...adlar) => ({
  cihazlar: adlar.map(([acik, ad]) => ({ acik, ad })),
});

test("selection rule", () => {
  const tablo = [
    ["no status yet", null, null, null],
    ["first status without devices", durum(), null, { tur: "genel" }],
    ["first status with devices", durum([A, "iPad"], [B, "Pixel"]), null, { tur: "cihaz", acik: A }],
    ["the chosen device stays", durum([A, "iPad"], [B, "Pixel"]), { tur: "cihaz", acik: B }, { tur: "cihaz", acik: B }],
    ["the chosen device was forgotten", durum([A, "iPad"]), { tur: "cihaz", acik: B }, { tur: "cihaz", acik: A }],
    ["the last device was forgotten", durum(), { tur: "cihaz", acik: A }, { tur: "genel" }],
    ["a section stays when a device is added", durum([A, "iPad"]), { tur: "gorunum" }, { tur: "gorunum" }],
    ["Genel stays with no devices", durum(), { tur: "genel" }, { tur: "genel" }],
  ];
  for (const [ad, d, secim, beklenen] of tablo) assert.deepEqual(secimKurali(d, secim), beklenen, ad);
});

test("title", () => {
  const d = durum([A, "iPad"]);
  assert.equal(secimBasligi(d, { tur: "cihaz", acik: A }), "iPad");
  assert.equal(secimBasligi(d, { tur: "gorunum" }), "Görünüm");
  assert.equal(secimBasligi(d, { tur: "genel" }), "Genel");
});

test("banners", () => {
  const IPAD =
    "iPad kabloyla takılı, ama kabloyla bağlanmak için Apple’ın ücretsiz Apple Devices uygulaması gerekli. " +
    "Kurulana kadar iPad ağdan bağlanır.";
  const tablo = [
    ["none", { hata: null, ipad_kablo: { takili: false, apple: true } }, []],
    ["empty error text", { hata: "", ipad_kablo: null }, []],
    ["iPad with the app", { hata: null, ipad_kablo: { takili: true, apple: true } }, []],
    ["no iPad, no app", { hata: null, ipad_kablo: { takili: false, apple: false } }, []],
    ["iPad without the app", { hata: null, ipad_kablo: { takili: true, apple: false } }, [IPAD]],
    [
      "both, the error first",
      { hata: "port kullanımda", ipad_kablo: { takili: true, apple: false } },
      ["Ravez Oduvavi başlatılamadı: port kullanımda", IPAD],
    ],
    [
      "stored files that did not read, one banner a line, after the others",
      {
        hata: "port kullanımda",
        ipad_kablo: { takili: true, apple: false },
        kayit_uyarisi: "uygulama.json okunamadı; a\ntaninanlar.json okunamadı; b",
      },
      ["Ravez Oduvavi başlatılamadı: port kullanımda", IPAD, "uygulama.json okunamadı; a", "taninanlar.json okunamadı; b"],
    ],
    ["no stored-file warning", { hata: null, ipad_kablo: null, kayit_uyarisi: null }, []],
  ];
  for (const [ad, d, metinler] of tablo) {
    const u = uyarilar(d);
    assert.deepEqual(
      u.map((x) => x.metin),
      metinler,
      ad,
    );
    for (const x of u) assert.equal(x.dugme, x.metin === IPAD ? "Microsoft Store’da Aç…" : undefined, ad);
  }
});

test("sidebar empty texts", () => {
  assert.equal(kenarBosYazisi([], []), "Henüz cihaz yok. Eklemek için + düğmesine basın.");
  assert.equal(kenarBosYazisi([{ ad: "iPad" }], []), "Eşleşen cihaz yok.");
  assert.equal(kenarBosYazisi([{ ad: "iPad" }], [{ ad: "iPad" }]), null);
});
