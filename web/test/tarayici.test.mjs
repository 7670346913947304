// The served page in real Chromium under the composed policy, against the C++ bridge.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { kopruBaslat } from './destek/kopru.mjs';
import { durumOrnegi, uygulamaAyari } from './destek/durum_ornegi.mjs';
import { bekle, tarayiciAc, temizOlmali } from './destek/tarayici.mjs';

let kopru;
let tarayici;

before(async () => {
  kopru = await kopruBaslat();
  tarayici = await tarayiciAc();
  await kopru.yanit('durum', durumOrnegi());
});

after(async () => {
  await tarayici?.kapat();
  await kopru?.kapat();
});

const pencereKaydi = async (etiket) => (await kopru.kayit()).kayit.find((p) => p.etiket === etiket);

test('paket çalışır, eklenen satır içi betik çalışmaz, nonce’lu stil uygulanır', async () => {
  const p = await kopru.pencere('ayarlar');
  const sayfa = await tarayici.sayfa(p.adres);
  await sayfa.waitForSelector('.pencere .kenar');
  // The inline style element carries the served nonce: the first-paint background applies.
  assert.equal(await sayfa.evaluate(() => getComputedStyle(document.documentElement).backgroundColor), 'rgb(31, 34, 51)');
  // A script element added without the nonce or the hash is blocked.
  const ihlaller = await sayfa.evaluate(
    () =>
      new Promise((tamam) => {
        const ihlal = [];
        document.addEventListener('securitypolicyviolation', (e) => ihlal.push(e.violatedDirective));
        const s = document.createElement('script');
        s.textContent = 'window.__enjekte = 1';
        document.head.append(s);
        setTimeout(() => tamam({ ihlal, enjekte: window.__enjekte ?? null }), 200);
      }),
  );
  assert.equal(ihlaller.enjekte, null);
  assert.ok(ihlaller.ihlal.some((d) => d.startsWith('script-src')), JSON.stringify(ihlaller));
  // The secret left the address bar.
  assert.equal(new URL(sayfa.url()).hash, '');
  assert.deepEqual(sayfa.hatalar.filter((h) => !h.includes('Content Security Policy')), []);
  await sayfa.kapat();
});

test('invoke ve listen C++ köprüsüyle gidip gelir; pencere ilk durumda bir kez gösterilip odaklanır', async () => {
  const p = await kopru.pencere('cihaz-ekle');
  const sayfa = await tarayici.sayfa(p.adres);
  await sayfa.waitForSelector('.ce .ce-ust');
  const kayit = await bekle(async () => {
    const k = await pencereKaydi('cihaz-ekle');
    return k.gorunur && k.odakta && k;
  });
  assert.equal(kayit.gorunur, true);
  await kopru.yay('durum', durumOrnegi({ uygulama: uygulamaAyari({ vurgu: '#6F86FF' }) }));
  await sayfa.waitForFunction(() => document.documentElement.style.getPropertyValue('--vurgu') === '#6F86FF');
  const cagrilar = (await kopru.kayit()).cagrilar.filter((c) => c.startsWith('cihaz-ekle '));
  assert.ok(cagrilar.includes('cihaz-ekle durum {}'), JSON.stringify(cagrilar));
  // A reload keeps the window's secret (the tab's session storage) and draws again.
  await sayfa.reload();
  await sayfa.waitForFunction(() => document.documentElement.style.getPropertyValue('--vurgu') === '#FF8A3D');
  await temizOlmali(sayfa);
  await sayfa.kapat();
});

test('tepsi paneli kendini göstermez', async () => {
  const p = await kopru.pencere('menu');
  const sayfa = await tarayici.sayfa(p.adres);
  await sayfa.waitForSelector('.mn');
  await new Promise((t) => setTimeout(t, 300));
  assert.equal((await pencereKaydi('menu')).gorunur, false);
  await temizOlmali(sayfa);
  await sayfa.kapat();
});

test('sırrı olmayan sayfa hiçbir komuta ulaşamaz', async () => {
  const p = await kopru.pencere('yenilikler');
  const sayfa = await tarayici.sayfa(p.adres.replace(/#.*/, ''));
  await new Promise((t) => setTimeout(t, 500));
  assert.equal(await sayfa.$('#root > *'), null);
  const cagrilar = (await kopru.kayit()).cagrilar.filter((c) => c.startsWith('yenilikler '));
  assert.deepEqual(cagrilar, []);
  // Only the refused requests show in the console; no policy was violated.
  assert.ok(sayfa.hatalar.every((h) => h.includes('403')), JSON.stringify(sayfa.hatalar));
  assert.deepEqual(await sayfa.ihlaller(), []);
  await sayfa.kapat();
});
