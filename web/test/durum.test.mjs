// The status hook's two rules without a browser: following the snapshot (event, first pull, a pull
// per focus, nothing after take-down) and showing the window once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { durumAboneligi, tekGosterim } from '../src/durum.js';

const bosalt = () => new Promise((t) => setImmediate(t));

function ortam({ kayitHatasi = false } = {}) {
  const o = { cekilen: 0, alinan: [], dinleyici: null, birakildi: 0, odak: new Set() };
  o.cevaplar = [];
  o.cek = () =>
    new Promise((tamam, red) => {
      o.cekilen++;
      o.cevaplar.push({ tamam, red });
    });
  o.dinle = (ad, f) => {
    assert.equal(ad, 'durum');
    o.dinleyici = f;
    return kayitHatasi ? Promise.reject('izin yok') : Promise.resolve(() => o.birakildi++);
  };
  o.hedef = { addEventListener: (ad, f) => o.odak.add(f), removeEventListener: (ad, f) => o.odak.delete(f) };
  o.ayarla = (d) => o.alinan.push(d);
  return o;
}

test('durum olayla ve çekerek gelir; her odakta bir kez daha çekilir; kalkınca hiçbiri işlenmez', async () => {
  const o = ortam();
  const kaldir = durumAboneligi(o);
  // The first pull follows the listener's registration, so no change falls between the two.
  assert.equal(o.cekilen, 0);
  await bosalt();
  assert.equal(o.cekilen, 1);
  o.dinleyici({ payload: { n: 1 } });
  o.cevaplar[0].tamam({ n: 0 });
  await bosalt();
  assert.deepEqual(o.alinan, [{ n: 1 }, { n: 0 }]);
  for (const f of o.odak) f();
  assert.equal(o.cekilen, 2);
  o.cevaplar[1].red('bağlantı yok');
  await bosalt();
  assert.deepEqual(o.alinan, [{ n: 1 }, { n: 0 }]);
  for (const f of o.odak) f();
  assert.equal(o.cekilen, 3);
  kaldir();
  await bosalt();
  assert.equal(o.birakildi, 1);
  assert.equal(o.odak.size, 0);
  o.cevaplar[2].tamam({ n: 3 });
  o.dinleyici({ payload: { n: 4 } });
  await bosalt();
  assert.deepEqual(o.alinan, [{ n: 1 }, { n: 0 }]);
});

test('dinleyici kaydı reddedilirse yakalanmamış ret kalmaz', async () => {
  const yakalanmayan = [];
  const dinle = (e) => yakalanmayan.push(e);
  process.on('unhandledRejection', dinle);
  const o = ortam({ kayitHatasi: true });
  const kaldir = durumAboneligi(o);
  await bosalt();
  // The pull still comes.
  assert.equal(o.cekilen, 1);
  kaldir();
  await bosalt();
  await bosalt();
  process.off('unhandledRejection', dinle);
  assert.deepEqual(yakalanmayan, []);
});

function pencere(etiket, { gosterHatasi = false } = {}) {
  const p = { label: etiket, yapilan: [] };
  p.show = () => {
    p.yapilan.push('show');
    return gosterHatasi ? Promise.reject('gösterilemedi') : Promise.resolve();
  };
  p.setFocus = () => {
    p.yapilan.push('setFocus');
    return Promise.resolve();
  };
  return p;
}

function zaman() {
  const z = { kareler: [], zamanlar: [], iptaller: [] };
  z.kare = (f) => z.kareler.push(f);
  z.zamanla = (f, ms) => z.zamanlar.push({ f, ms }) - 1;
  z.iptal = (i) => z.iptaller.push(i);
  return z;
}

test('beş durum: bir kez göster, sonra bir kez odakla; tepsi paneli hiç', async () => {
  for (const [etiket, beklenen] of [
    ['ayarlar', ['show', 'setFocus']],
    ['cihaz-ekle', ['show', 'setFocus']],
    ['yenilikler', ['show', 'setFocus']],
    ['bilinmeyen', ['show', 'setFocus']],
    ['menu', []],
  ]) {
    const p = pencere(etiket);
    const z = zaman();
    const ilkDurum = tekGosterim({ pencere: p, ...z });
    for (let i = 0; i < 5; i++) ilkDurum();
    assert.equal(z.kareler.length, etiket === 'menu' ? 0 : 1, etiket);
    for (const f of z.kareler) f();
    for (const { f } of z.zamanlar) f();
    await bosalt();
    assert.deepEqual(p.yapilan, beklenen, etiket);
  }
});

test('kare gelmezse kısa zamanlayıcı gösterir; ikisi de gelirse bir kez', async () => {
  const p = pencere('ayarlar');
  const z = zaman();
  tekGosterim({ pencere: p, ...z, yedekMs: 50 })();
  assert.equal(z.zamanlar[0].ms, 50);
  z.zamanlar[0].f();
  z.kareler[0]();
  await bosalt();
  assert.deepEqual(p.yapilan, ['show', 'setFocus']);
  const p2 = pencere('ayarlar');
  const z2 = zaman();
  tekGosterim({ pencere: p2, ...z2 })();
  z2.kareler[0]();
  assert.deepEqual(z2.iptaller, [0]);
});

test('reddedilen göster odaklamaz ve yakalanmamış ret bırakmaz', async () => {
  const yakalanmayan = [];
  const dinle = (e) => yakalanmayan.push(e);
  process.on('unhandledRejection', dinle);
  const p = pencere('cihaz-ekle', { gosterHatasi: true });
  const z = zaman();
  tekGosterim({ pencere: p, ...z })();
  z.kareler[0]();
  await bosalt();
  await bosalt();
  process.off('unhandledRejection', dinle);
  assert.deepEqual(p.yapilan, ['show']);
  assert.deepEqual(yakalanmayan, []);
});
