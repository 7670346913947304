import { test } from "node:test";
import assert from "node:assert/strict";

import {
  agYazisi,
  birakmaHedefi,
  dosyaDolulugu,
  dosyaDurumYazisi,
  dosyaGosterilir,
  dosyaSatiriGorunur,
  gorunurlukSatiri,
  guncellemeCubugu,
  kullanimHucreleri,
  kurulumEylemi,
  panelBolumleri,
  sayfaNoktasi,
  sonBaglananlar,
} from "./panel.js";

// The recent devices' times are local: one fixed zone for the whole file.
process.env.TZ = "Europe/Istanbul";

const anahtar = (h) => h.repeat(64);
const oturum = (acik) => ({ acik, ad: "Tablet" });
const cihaz = (acik, ad, son_baglanti = null) => ({ acik, ad, tur: "Ios", son_baglanti });
const durum = (alanlar = {}) => ({
  ad: "Masaüstü",
  uygulama: { ag_gorunur: true },
  hata: null,
  bagli: null,
  baglilar: [],
  cihazlar: [],
  dosya: null,
  guncelleme: { surum: null, notlar: null, iniyor: null },
  ...alanlar,
});
const canli = (...anahtarlar) => ({ bagli: oturum(anahtarlar[0]), baglilar: anahtarlar.map(oturum) });
const SIMDI = Date.UTC(2025, 2, 12, 12, 0);
const dosya = (alanlar = {}) => ({
  ad: "rapor.pdf",
  yol: "/ev/rapor.pdf",
  gelen: false,
  cihaz: "iPad",
  binde: 0,
  bitti: false,
  hata: null,
  an: SIMDI,
  ...alanlar,
});

test("which sections show", () => {
  const A = anahtar("a");
  const B = anahtar("b");
  const hepsi = (o) => ({ guncelleme: false, orta: "bos", dosya: false, kisayollar: false, sonBaglananlar: false, kullanim: true, birakma: false, ...o });
  const tablo = [
    ["nothing at all", durum(), false, hepsi({})],
    ["nothing live, files dragged", durum(), true, hepsi({})],
    ["one live session", durum(canli(A)), false, hepsi({ orta: "bagli", kisayollar: true })],
    ["two live sessions, files dragged", durum(canli(A, B)), true, hepsi({ orta: "bagli", kisayollar: true, birakma: true })],
    ["host failed with two live sessions", durum({ ...canli(A, B), hata: "port kullanımda" }), false, hepsi({ orta: "hata", kisayollar: true })],
    ["host failed, nothing live", durum({ hata: "port kullanımda" }), false, hepsi({ orta: "hata" })],
    ["an empty error text is no error", durum({ hata: "" }), false, hepsi({})],
    ["update ready", durum({ guncelleme: { surum: "0.2.0", notlar: null, iniyor: null } }), false, hepsi({ guncelleme: true })],
    ["update with an empty version", durum({ guncelleme: { surum: "", notlar: null, iniyor: null } }), false, hepsi({})],
    ["known devices", durum({ cihazlar: [cihaz(A, "iPad")] }), false, hepsi({ sonBaglananlar: true })],
    ["a file in progress", durum({ dosya: dosya() }), false, hepsi({ dosya: true })],
  ];
  for (const [ad, d, surukleniyor, beklenen] of tablo) assert.deepEqual(panelBolumleri(d, SIMDI, surukleniyor), beklenen, ad);
});

test("the file row hides two minutes after a finished transfer", () => {
  const tablo = [
    ["none", null, false],
    ["finished 120,000 ms ago", dosya({ bitti: true, an: SIMDI - 120_000 }), true],
    ["finished 120,001 ms ago", dosya({ bitti: true, an: SIMDI - 120_001 }), false],
    ["failed 120,001 ms ago", dosya({ bitti: true, hata: "bağlantı koptu", an: SIMDI - 120_001 }), false],
    ["running, last change an hour ago", dosya({ an: SIMDI - 3_600_000 }), true],
  ];
  for (const [ad, d, gorunur] of tablo) assert.equal(dosyaSatiriGorunur(d, SIMDI), gorunur, ad);
});

test("the file row's texts", () => {
  const tablo = [
    ["sending", dosya({ binde: 455 }), "iPad’e gönderiliyor · %46", 45.5, false],
    ["sending, just started", dosya(), "iPad’e gönderiliyor · %0", 0, false],
    ["sent", dosya({ binde: 1000, bitti: true }), "iPad’e gönderildi", 0, false],
    ["received", dosya({ gelen: true, binde: 1000, bitti: true }), "iPad’den geldi", 0, true],
    ["receiving", dosya({ gelen: true, binde: 300 }), "iPad’den geldi", 30, true],
    ["received without a path", dosya({ gelen: true, bitti: true, yol: "" }), "iPad’den geldi", 0, false],
    ["failed incoming", dosya({ gelen: true, bitti: true, hata: "disk dolu" }), "Gönderilemedi: disk dolu", 0, true],
  ];
  for (const [ad, d, yazi, doluluk, goster] of tablo) {
    assert.equal(dosyaDurumYazisi(d), yazi, ad);
    assert.equal(dosyaDolulugu(d), doluluk, ad);
    assert.equal(dosyaGosterilir(d), goster, ad);
  }
});

test("the update bar", () => {
  const g = (surum, iniyor = null) => ({ surum, notlar: "notlar", iniyor });
  const tablo = [
    [g(null), null],
    [g(""), null],
    [g("0.2.0"), { iniyor: false, yuzde: 0, doluluk: 0, metin: "Güncelleme hazır · 0.2.0", sag: "Güncelle" }],
    [g("0.2.0", 0), { iniyor: true, yuzde: 0, doluluk: 2, metin: "İndiriliyor…", sag: "%0" }],
    [g("0.2.0", 14), { iniyor: true, yuzde: 1, doluluk: 2, metin: "İndiriliyor…", sag: "%1" }],
    [g("0.2.0", 505), { iniyor: true, yuzde: 51, doluluk: 51, metin: "İndiriliyor…", sag: "%51" }],
    [g("0.2.0", 994), { iniyor: true, yuzde: 99, doluluk: 99, metin: "İndiriliyor…", sag: "%99" }],
    [g("0.2.0", 995), { iniyor: true, yuzde: 100, doluluk: 100, metin: "Kuruluyor, yeniden açılacak…", sag: "" }],
    [g("0.2.0", 1000), { iniyor: true, yuzde: 100, doluluk: 100, metin: "Kuruluyor, yeniden açılacak…", sag: "" }],
  ];
  for (const [guncelleme, beklenen] of tablo) assert.deepEqual(guncellemeCubugu(guncelleme), beklenen, `${guncelleme.surum} ${guncelleme.iniyor}`);
});

test("the install action", () => {
  const tablo = [
    // downloading, a tablet connected, question shown
    [true, true, false, "yok"],
    [true, false, true, "yok"],
    [false, false, false, "kur"],
    [false, true, false, "sor"],
    [false, true, true, "kur"],
  ];
  for (const [iniyor, bagliVar, soru, eylem] of tablo) assert.equal(kurulumEylemi(iniyor, bagliVar, soru), eylem);
});

test("recent devices", () => {
  const gun = 86_400_000;
  const [A, B, C, D, E] = ["a", "b", "c", "d", "e"].map(anahtar);
  const d = durum({
    ...canli(D),
    cihazlar: [
      cihaz(A, "Eski", [SIMDI - 3 * gun, 3900]),
      cihaz(B, "Hiç 1"),
      cihaz(C, "Yeni", [SIMDI - 60 * 60_000, 125]),
      cihaz(D, "Canlı", [SIMDI - 10 * gun, 60]),
      cihaz(E, "Hiç 2"),
    ],
  });
  const s = sonBaglananlar(d, SIMDI);
  assert.equal(s.sayi, "5 cihaz");
  assert.deepEqual(
    s.ogeler.map((o) => [o.cihaz.ad, o.canli, o.altYazi]),
    [
      ["Canlı", true, "Şu an bağlı"],
      ["Yeni", false, "Bugün 14:00 · 2 dk"],
      ["Eski", false, "3 gün önce · 1 sa 05 dk"],
    ],
  );
  assert.equal(s.daha.yazi, "2 cihaz daha");
  assert.deepEqual(
    s.daha.yigin.map((c) => c.ad),
    ["Hiç 1", "Hiç 2"],
  );

  const uc = sonBaglananlar(durum({ cihazlar: [cihaz(A, "x"), cihaz(B, "y"), cihaz(C, "z")] }), SIMDI);
  assert.equal(uc.daha, null);
  assert.deepEqual(
    uc.ogeler.map((o) => o.altYazi),
    ["Henüz bağlanmadı", "Henüz bağlanmadı", "Henüz bağlanmadı"],
  );
  assert.equal(sonBaglananlar(durum(), SIMDI), null);

  // Seven devices: the stack holds at most three of the four beyond the first three.
  const yedi = durum({ cihazlar: "abcdefg".split("").map((h) => cihaz(anahtar(h), h)) });
  const s7 = sonBaglananlar(yedi, SIMDI);
  assert.equal(s7.daha.yazi, "4 cihaz daha");
  assert.deepEqual(
    s7.daha.yigin.map((c) => c.ad),
    ["d", "e", "f"],
  );
});

test("header, footer and usage texts", () => {
  assert.equal(gorunurlukSatiri(durum()), "Masaüstü · ağda görünür");
  assert.equal(gorunurlukSatiri(durum({ uygulama: { ag_gorunur: false } })), "Masaüstü · ağda gizli");
  assert.equal(agYazisi({ anahtar: "192.168.1", ad: "" }), "Ağ: 192.168.1.x");
  assert.equal(agYazisi({ anahtar: "192.168.1", ad: "Ev" }), "Ağ: Ev");
  assert.equal(agYazisi(null), "Ağ bağlantısı yok");
  assert.deepEqual(kullanimHucreleri({ bugun: 0, hafta: 59, toplam: 90061 }), [
    ["Bugün", "0 dk"],
    ["Bu hafta", "1 dk altı"],
    ["Toplam", "25 sa 01 dk"],
  ]);
});

test("dropped files", () => {
  const [A, B] = [anahtar("a"), anahtar("b")];
  const tablo = [
    ["before the first status", null, null, ["/x"], null],
    ["nothing live", durum(), A, ["/x"], null],
    ["no paths", durum(canli(A, B)), B, [], null],
    ["paths missing", durum(canli(A, B)), B, null, null],
    ["on the second card", durum(canli(A, B)), B, ["/x", "/y"], B],
    ["on the header", durum(canli(A, B)), null, ["/x"], A],
  ];
  for (const [ad, d, kart, yollar, hedef] of tablo) assert.equal(birakmaHedefi(d, kart, yollar), hedef, ad);

  assert.deepEqual(sayfaNoktasi([300, 450], 1.5), [200, 300]);
  assert.deepEqual(sayfaNoktasi([300, 450], 0), [300, 450]);
  assert.deepEqual(sayfaNoktasi([300, 450], undefined), [300, 450]);
});
