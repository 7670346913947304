import { test } from "node:test";
import assert from "node:assert/strict";

import {
  cozunurlukSecenekleri,
  cozunurlukSecimi,
  dizilisBoyutu,
  kaliteAciklamalari,
  kaliteSecenekleri,
  agSatiriEtiketi,
  ozetSatiri,
  turSatirlari,
  unutAciklamasi,
  yenilemeSecenekleri,
  yenilemeSecimi,
} from "./secenekler.js";

const ANAHTAR = "b".repeat(64);
const cihaz = ({ panel = null, son = null, cozunurluk = null, hz = null, tur = "Ios" } = {}) => ({
  acik: ANAHTAR,
  ad: "iPad",
  tur,
  panel,
  son,
  ayar: { cozunurluk, hz, kalite: "EnIyi" },
});

// Options as "value=label" texts, easier to read in a table.
const yaz = ({ deger, secenekler }) => [deger, secenekler.map(([d, e]) => `${d}=${e}`)];

test("resolution, refresh and drawing size for several panels", () => {
  const tablo = [
    [
      "never connected",
      cihaz(),
      ["", ["=Cihazın ekranı"]],
      ["", ["=Otomatik (60 Hz’e kadar)", "30=30 Hz"]],
      [1920, 1080],
    ],
    [
      "iPad Pro 12.9",
      cihaz({ panel: [2732, 2048, 120, 264] }),
      ["", ["=Cihazın ekranı (2732 × 2048)", "2050x1536=2050 × 1536", "1822x1366=1822 × 1366", "1366x1024=1366 × 1024"]],
      ["", ["=Otomatik (120 Hz’e kadar)", "60=60 Hz", "30=30 Hz"]],
      [1366, 1024],
    ],
    [
      "1280 × 800 tablet: a width of exactly 640 stays",
      cihaz({ panel: [1280, 800, 60, 213], tur: "Android" }),
      ["", ["=Cihazın ekranı (1280 × 800)", "960x600=960 × 600", "854x534=854 × 534", "640x400=640 × 400"]],
      ["", ["=Otomatik (60 Hz’e kadar)", "30=30 Hz"]],
      [640, 400],
    ],
    [
      "1024 × 768: the half size is too narrow",
      cihaz({ panel: [1024, 768, 60, 132] }),
      ["", ["=Cihazın ekranı (1024 × 768)", "768x576=768 × 576", "682x512=682 × 512"]],
      ["", ["=Otomatik (60 Hz’e kadar)", "30=30 Hz"]],
      [1024, 768],
    ],
    [
      "stored resolution outside the list",
      cihaz({ panel: [2732, 2048, 120, 264], cozunurluk: [1600, 1200], hz: 60 }),
      [
        "1600x1200",
        [
          "=Cihazın ekranı (2732 × 2048)",
          "2050x1536=2050 × 1536",
          "1822x1366=1822 × 1366",
          "1366x1024=1366 × 1024",
          "1600x1200=1600 × 1200",
        ],
      ],
      ["60", ["=Otomatik (120 Hz’e kadar)", "60=60 Hz", "30=30 Hz"]],
      [800, 600],
    ],
    [
      "stored resolution in the list",
      cihaz({ panel: [2732, 2048, 120, 264], cozunurluk: [1366, 1024], hz: 30 }),
      ["1366x1024", ["=Cihazın ekranı (2732 × 2048)", "2050x1536=2050 × 1536", "1822x1366=1822 × 1366", "1366x1024=1366 × 1024"]],
      ["30", ["=Otomatik (120 Hz’e kadar)", "60=60 Hz", "30=30 Hz"]],
      [683, 512],
    ],
    [
      "only the last stream is known",
      cihaz({ son: [1920, 1200, 60] }),
      ["", ["=Cihazın ekranı (1920 × 1200)", "1440x900=1440 × 900", "1280x800=1280 × 800", "960x600=960 × 600"]],
      ["", ["=Otomatik (60 Hz’e kadar)", "30=30 Hz"]],
      [1920, 1200],
    ],
    [
      "panel without a rate falls through to the last stream",
      cihaz({ panel: [2048, 1536, 0, 264], son: [2048, 1536, 120] }),
      ["", ["=Cihazın ekranı (2048 × 1536)", "1536x1152=1536 × 1152", "1366x1024=1366 × 1024", "1024x768=1024 × 768"]],
      ["", ["=Otomatik (120 Hz’e kadar)", "60=60 Hz", "30=30 Hz"]],
      [1024, 768],
    ],
    [
      "no rate anywhere gives 60; the panel's density halves the last stream's size",
      cihaz({ panel: [2048, 1536, 0, 264], son: [1600, 1200, 0], cozunurluk: null }),
      ["", ["=Cihazın ekranı (2048 × 1536)", "1536x1152=1536 × 1152", "1366x1024=1366 × 1024", "1024x768=1024 × 768"]],
      ["", ["=Otomatik (60 Hz’e kadar)", "30=30 Hz"]],
      [1024, 768],
    ],
    [
      "a density of exactly 200 halves the drawing",
      cihaz({ panel: [2560, 1600, 60, 200], tur: "Android" }),
      ["", ["=Cihazın ekranı (2560 × 1600)", "1920x1200=1920 × 1200", "1706x1066=1706 × 1066", "1280x800=1280 × 800"]],
      ["", ["=Otomatik (60 Hz’e kadar)", "30=30 Hz"]],
      [1280, 800],
    ],
    [
      "a stored rate the list does not offer",
      cihaz({ panel: [1920, 1200, 60, 224], hz: 60 }),
      ["", ["=Cihazın ekranı (1920 × 1200)", "1440x900=1440 × 900", "1280x800=1280 × 800", "960x600=960 × 600"]],
      ["60", ["=Otomatik (60 Hz’e kadar)", "30=30 Hz"]],
      [960, 600],
    ],
    [
      "an odd reference: even sizes round a half up",
      cihaz({ panel: [1366, 1023, 144, 100] }),
      ["", ["=Cihazın ekranı (1366 × 1023)", "1024x768=1024 × 768", "910x682=910 × 682", "684x512=684 × 512"]],
      ["", ["=Otomatik (144 Hz’e kadar)", "60=60 Hz", "30=30 Hz"]],
      [1366, 1023],
    ],
    [
      "a narrow phone: no smaller option at all",
      cihaz({ panel: [720, 1600, 90, 400], tur: "Android" }),
      ["", ["=Cihazın ekranı (720 × 1600)"]],
      ["", ["=Otomatik (90 Hz’e kadar)", "60=60 Hz", "30=30 Hz"]],
      [360, 800],
    ],
    [
      "a 30 Hz device offers only automatic",
      cihaz({ son: [1280, 720, 30], tur: "Windows" }),
      ["", ["=Cihazın ekranı (1280 × 720)", "960x540=960 × 540", "854x480=854 × 480", "640x360=640 × 360"]],
      ["", ["=Otomatik (30 Hz’e kadar)"]],
      [1280, 720],
    ],
  ];
  for (const [ad, c, cozunurluk, yenileme, boyut] of tablo) {
    assert.deepEqual(yaz(cozunurlukSecenekleri(c)), cozunurluk, `${ad}: resolution`);
    assert.deepEqual(yaz(yenilemeSecenekleri(c)), yenileme, `${ad}: refresh`);
    assert.deepEqual(dizilisBoyutu(c), boyut, `${ad}: drawing size`);
  }
});

test("a choice turns back into the stored value", () => {
  assert.equal(cozunurlukSecimi(""), null);
  assert.deepEqual(cozunurlukSecimi("1366x1024"), [1366, 1024]);
  assert.equal(yenilemeSecimi(""), null);
  assert.equal(yenilemeSecimi("60"), 60);
  assert.equal(yenilemeSecimi("30"), 30);
});

test("quality options and descriptions", () => {
  assert.deepEqual(kaliteSecenekleri(), [
    ["EnIyi", "En iyi"],
    ["Dengeli", "Dengeli"],
    ["PilTasarrufu", "Pil tasarrufu"],
  ]);
  assert.equal(kaliteAciklamalari.Dengeli, "En çok 60 kare ve orta bit hızı: ağ ve pil biraz rahatlar.");
});

test("rows by device kind", () => {
  const tablo = [
    ["Android", true, false],
    ["Ios", true, false],
    ["Harmony", true, false],
    ["Windows", false, true],
    ["Diger", false, true],
    ["Mac", false, false],
  ];
  for (const [tur, tablet, bilgisayar] of tablo) {
    assert.deepEqual(turSatirlari(tur), { pilTasarrufu: tablet, fareVeKlavye: bilgisayar, dokunma: tablet }, tur);
  }
});

test("header summary", () => {
  const oturum = (pil) => ({ acik: ANAHTAR, genislik: 2048, yukseklik: 1536, hz: 60, pil });
  const tablo = [
    ["never connected", cihaz(), [], "iPad · Bağlı değil · Henüz bağlanmadı"],
    ["last mode", cihaz({ son: [2732, 2048, 120] }), [], "iPad · Bağlı değil · 2732 × 2048, 120 Hz"],
    ["live with a battery", cihaz(), [oturum([76, false])], "iPad · Bağlı · 2048 × 1536, 60 Hz · pil %76"],
    ["live without a battery", cihaz(), [oturum(null)], "iPad · Bağlı · 2048 × 1536, 60 Hz"],
    ["another device is live", cihaz(), [{ ...oturum(null), acik: "c".repeat(64) }], "iPad · Bağlı değil · Henüz bağlanmadı"],
  ];
  for (const [ad, c, baglilar, beklenen] of tablo) assert.equal(ozetSatiri({ baglilar }, c), beklenen, ad);
});

test("network row", () => {
  assert.equal(agSatiriEtiketi({ ag: { anahtar: "192.168.1", ad: "" } }), "Bu ağa özel ayarlar (192.168.1.x)");
  assert.equal(agSatiriEtiketi({ ag: { anahtar: "192.168.1", ad: "Ev" } }), "Bu ağa özel ayarlar (Ev)");
  assert.equal(agSatiriEtiketi({ ag: null }), null);
});

test("forget description", () => {
  const c = cihaz();
  assert.equal(unutAciklamasi(c, false, true), "Yeniden bağlanması için bilgisayarda Cihaz Ekle gerekir.");
  assert.equal(
    unutAciklamasi(c, true, true),
    "iPad listeden silinir ve bağlantısı kesilir. Yeniden bağlanması için Cihaz Ekle gerekir.",
  );
  assert.equal(unutAciklamasi(c, true, false), "iPad listeden silinir. Yeniden bağlanması için Cihaz Ekle gerekir.");
});
