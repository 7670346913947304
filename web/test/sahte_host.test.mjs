// The fake back end's applying mode keeps to the host's rules, so screens tested against it see
// what the host would send.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { anahtar, bagliCihaz, cihazBilgisi, durumOrnegi, onayTeklifi, uygulamaAyari } from './destek/durum_ornegi.mjs';
import { KOMUT_ADLARI, komutUygula } from './destek/sahte_host.mjs';

const A = anahtar(1);

test('yazan komutlar anlık görüntüyü ana makine gibi değiştirir', () => {
  const d = durumOrnegi({ cihazlar: [cihazBilgisi(1)], baglilar: [bagliCihaz(1)], onay: onayTeklifi() });
  const tablo = [
    ['uygulama_yaz', { ayar: uygulamaAyari({ ad: '  Ofis;PC  ', en_cok_tablet: 4 }) }, (s) => [s.uygulama.ad, s.uygulama.en_cok_tablet, s.ad], ['OfisPC', 1, 'OfisPC']],
    ['uygulama_yaz', { ayar: uygulamaAyari({ ad: '   ' }) }, (s) => [s.uygulama.ad, s.ad], ['', 'MASAUSTU-1']],
    ['ayar_yaz', { acik: A, ayar: { kalite: 'Dengeli' } }, (s) => s.cihazlar[0].ayar, { kalite: 'Dengeli' }],
    ['profil', { acik: A, acikMi: true }, (s) => s.cihazlar[0].profil, true],
    ['ag_adi', { ad: '  Ev  ' }, (s) => [s.ag.ad, s.uygulama.ag_adlari], ['Ev', { '192.168.1': 'Ev' }]],
    ['eslesme', { acik: false }, (s) => [s.eslesme, s.onay], [false, null]],
    ['onay_yanit', { kabul: true, kod: '999 999' }, (s) => s.onay?.kod, '123 456'],
    ['onay_yanit', { kabul: true, kod: '123 456' }, (s) => s.onay, null],
    ['baglantiyi_kes', { acik: null }, (s) => [s.baglilar, s.bagli], [[], null]],
    ['unut', { acik: A }, (s) => [s.cihazlar.length, s.baglilar.length], [0, 0]],
    ['giriste_baslat', { acik: true }, (s) => s.giriste_baslat, true],
    ['yenilikler_goruldu', {}, (s) => s.uygulama.son_surum, '0.1.0'],
  ];
  for (const [komut, args, oku, beklenen] of tablo) {
    const r = komutUygula(d, komut, args);
    assert.equal(r.hata, undefined, komut);
    assert.equal(r.yay, true, komut);
    assert.deepEqual(oku(r.durum), beklenen, komut);
  }
  // The caller's snapshot is never touched.
  assert.deepEqual(d, durumOrnegi({ cihazlar: [cihazBilgisi(1)], baglilar: [bagliCihaz(1)], onay: onayTeklifi() }));
});

test('hatalar ana makinenin metinleriyle döner ve durum yayılmaz', () => {
  const d = durumOrnegi({ cihazlar: [cihazBilgisi(1)], ag: null });
  const tablo = [
    ['ayar_yaz', { acik: 'x', ayar: {} }, 'geçersiz cihaz anahtarı'],
    ['ayar_yaz', { acik: anahtar(2), ayar: {} }, 'cihaz tanınmıyor'],
    ['profil', { acik: A, acikMi: true }, 'bilgisayar bir ağa bağlı değil'],
    ['ag_adi', { ad: 'Ev' }, 'bilgisayar bir ağa bağlı değil'],
    ['ac', { hedef: 'x' }, 'bilinmeyen hedef: x'],
    ['dosya_gonder', { acik: A, yollar: ['/a'] }, 'cihaz bağlı değil'],
    ['guncelle_kur', {}, 'yeni sürüm yok'],
    ['yok_boyle', {}, 'bilinmeyen komut: yok_boyle'],
  ];
  for (const [komut, args, metin] of tablo) assert.deepEqual(komutUygula(d, komut, args), { hata: metin }, komut);
  assert.equal(KOMUT_ADLARI.length, 19);
});
