// Every window's page against the real C++ bridge and a real Host (host-kopru-deneme): the snapshot
// is the host's, the window is shown and focused by the bridge, and a push from the host redraws.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { hostKopruBaslat } from './destek/kopru.mjs';
import { bekle, tarayiciAc, temizOlmali } from './destek/tarayici.mjs';

let kopru;
let tarayici;

before(async () => {
  kopru = await hostKopruBaslat();
  tarayici = await tarayiciAc();
});
after(async () => {
  await tarayici?.kapat();
  await kopru?.kapat();
});

const kayit = async (etiket) => (await kopru.kayit()).kayit.filter((p) => p.etiket === etiket).at(-1);

async function ac(etiket, secici) {
  const p = await kopru.pencere(etiket);
  const s = await tarayici.sayfa(p.adres, { etiket });
  await s.waitForSelector(secici);
  return s;
}

for (const [etiket, secici] of [
  ['ayarlar', '.pencere .marka'],
  ['cihaz-ekle', '.ce .ce-ust'],
  ['yenilikler', '.yh .ce-ust'],
]) {
  test(`${etiket}: ana makinenin durumuyla çizilir, bir kez gösterilip odaklanır`, async () => {
    const s = await ac(etiket, secici);
    // Pulls of the status (one at set-up, and one more if the window's focus reached the tab);
    // the add-device window also opens pairing once, and the what's-new window marks the running
    // version as seen, once (a fresh host has seen none). The page sends these apart from the show,
    // so the host may take them after it: they are waited for with it.
    const beklenen = {
      'cihaz-ekle': ['cihaz-ekle eslesme {"acik":true}'],
      yenilikler: ['yenilikler yenilikler_goruldu {}'],
    };
    const buPencere = (k) => k.cagrilar.filter((c) => c.startsWith(`${etiket} `));
    const k = await bekle(async () => {
      const r = await kopru.kayit();
      const k = r.kayit.filter((p) => p.etiket === etiket).at(-1);
      const cagrilar = buPencere(r);
      return k.gorunur && k.odakta && (beklenen[etiket] ?? []).every((c) => cagrilar.includes(c)) && k;
    });
    assert.equal(k.gorunur, true);
    assert.equal(await s.evaluate(() => document.documentElement.style.getPropertyValue('--vurgu')), '#FF8A3D');
    const cagrilar = buPencere(await kopru.kayit());
    const cekmeler = cagrilar.filter((c) => c === `${etiket} durum {}`);
    const digerleri = cagrilar.filter((c) => c !== `${etiket} durum {}`);
    assert.ok(cekmeler.length >= 1, JSON.stringify(cagrilar));
    assert.deepEqual(digerleri, beklenen[etiket] ?? []);
    await temizOlmali(s);
    await s.kapat();
  });
}

test('tepsi paneli ana makinenin durumuyla çizilir ve kendini göstermez', async () => {
  const s = await ac('menu', '.mn');
  await new Promise((t) => setTimeout(t, 300));
  assert.equal((await kayit('menu')).gorunur, false);
  await temizOlmali(s);
  await s.kapat();
});

test('ayarlar: ana makinenin yaydığı durum çerçeveyi yeniden çizer', async () => {
  const s = await ac('ayarlar', '.marka');
  assert.equal(await s.textContent('.marka span'), 'Ravez Oduvavi 0.1.0');
  assert.equal(await s.$eval('.marka rect', (r) => getComputedStyle(r).fill), 'none');
  // The host gets a live session and pushes its status: the mark's screen fills.
  await kopru.satir('doldur');
  await s.waitForFunction(() => getComputedStyle(document.querySelector('.marka rect')).fill === 'rgb(255, 138, 61)');
  await temizOlmali(s);
  await s.kapat();
});
