// The command wrappers: names, argument objects (camel case only for acikMi, null defaults), and
// errors passed on unchanged.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { komutlarKur } from '../src/komutlar.js';

const A = 'ab'.repeat(32);

function kaydeden(cevap = async () => null) {
  const cagrilar = [];
  const k = komutlarKur((komut, args) => {
    cagrilar.push([komut, args]);
    return cevap(komut, args);
  });
  return { k, cagrilar };
}

test('her sarmalayıcı komutunu tek bağımsız değişken nesnesiyle çağırır', async () => {
  const ayar = { kalite: 'Dengeli' };
  const uygulama = { vurgu: '#FF8A3D', ad: 'Ofis' };
  const tablo = [
    [(k) => k.durum(), 'durum', undefined],
    [(k) => k.ayarYaz(A, ayar), 'ayar_yaz', { acik: A, ayar }],
    [(k) => k.unut(A), 'unut', { acik: A }],
    [(k) => k.baglantiyiKes(A), 'baglantiyi_kes', { acik: A }],
    [(k) => k.baglantiyiKes(), 'baglantiyi_kes', { acik: null }],
    [(k) => k.profil(A, true), 'profil', { acik: A, acikMi: true }],
    [(k) => k.agAdi('Ev'), 'ag_adi', { ad: 'Ev' }],
    [(k) => k.dosyaGonder(A, ['/a.pdf', '/b.png']), 'dosya_gonder', { acik: A, yollar: ['/a.pdf', '/b.png'] }],
    [(k) => k.dosyaGonder(A), 'dosya_gonder', { acik: A, yollar: null }],
    [(k) => k.dosyaGoster('/indirilenler/a.pdf'), 'dosya_goster', { yol: '/indirilenler/a.pdf' }],
    [(k) => k.guncellemeDenetle(), 'guncelleme_denetle', undefined],
    [(k) => k.guncelleKur(), 'guncelle_kur', undefined],
    [(k) => k.yeniliklerGoruldu(), 'yenilikler_goruldu', undefined],
    [(k) => k.eslesme(true), 'eslesme', { acik: true }],
    [(k) => k.onayYanit(false), 'onay_yanit', { kabul: false, kod: null }],
    [(k) => k.onayYanit(true, '123 456'), 'onay_yanit', { kabul: true, kod: '123 456' }],
    [(k) => k.uygulamaYaz(uygulama), 'uygulama_yaz', { ayar: uygulama }],
    [(k) => k.giristeBaslat(false), 'giriste_baslat', { acik: false }],
    [(k) => k.ac('ekranlar'), 'ac', { hedef: 'ekranlar' }],
    [(k) => k.pencere('cihaz-ekle'), 'pencere', { ad: 'cihaz-ekle' }],
    [(k) => k.menuKapat(), 'menu_kapat', undefined],
    [(k) => k.cik(), 'cik', undefined],
  ];
  const { k, cagrilar } = kaydeden();
  for (const [cagir] of tablo) await cagir(k);
  assert.deepEqual(
    cagrilar,
    tablo.map(([, komut, args]) => [komut, args]),
  );
  // The nineteen commands, each reachable through the table.
  assert.equal(new Set(cagrilar.map(([komut]) => komut)).size, 19);
});

test('sonuç da hata metni de olduğu gibi geçer', async () => {
  const { k } = kaydeden(async (komut) => {
    if (komut === 'unut') throw 'geçersiz cihaz anahtarı';
    if (komut === 'guncelleme_denetle') return '0.2.0';
    return null;
  });
  await assert.rejects(k.unut('x'), (h) => h === 'geçersiz cihaz anahtarı');
  assert.equal(await k.guncellemeDenetle(), '0.2.0');
});
