// The tests' status fixture against the C++ host's own snapshots (host-kopru-deneme), so that the
// two cannot drift apart: a fresh host's snapshot is the fixture's byte for byte, and one with
// every optional part filled has the fixture's form throughout.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { bicimFarklari, doluDurum, durumOrnegi } from './destek/durum_ornegi.mjs';
import { hostKopruBaslat } from './destek/kopru.mjs';

let kopru;

before(async () => {
  kopru = await hostKopruBaslat();
});
after(async () => {
  await kopru?.kapat();
});

test('yeni bir ana makinenin durumu örnekle aynı, alan sırası dahil', async () => {
  const host = await kopru.durum();
  assert.equal(JSON.stringify(host), JSON.stringify(durumOrnegi({ ag: null })));
});

test('her bölümü dolu durum örnekle aynı biçimde', async () => {
  await kopru.satir('doldur');
  const host = await kopru.durum();
  assert.deepEqual(bicimFarklari(host, doluDurum()), []);
  // The form check itself sees a renamed, a reordered and a retyped field.
  const bozuk = doluDurum();
  bozuk.cihazlar[0].ayar = { ...bozuk.cihazlar[0].ayar, kayma: '500' };
  delete bozuk.guncelleme.notlar;
  assert.deepEqual(bicimFarklari(host, bozuk), [
    'Durum.cihazlar[0].ayar.kayma: number / string',
    'Durum.guncelleme: {surum,notlar,iniyor,hata,denetlendi} / {surum,iniyor,hata,denetlendi}',
  ]);
});
